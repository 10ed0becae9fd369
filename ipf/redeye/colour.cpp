/*
 * Classifies single colours as glint or skin, and offers the mean and distance of YCbCr colours.
 * Skin is decided in two ways, either of which is enough: a limited hue, worked out in RGB, or one
 * of a list of boxes in YCbCr.
 */
#include "ipf/redeye/colour.h"

#include <cstdint>

namespace qv::redeye {
namespace {

constexpr ColourBox kGlintColours = {{180, 110, 110}, {255, 140, 150}};

/// Skin is any orange-red within these limits...
constexpr int kMaxSkinHueDegrees = 30;
// This limit and the next bind the hue test alone. A colour of luma 170, Cb 110 and Cr 185 is too
// red for it, yet is skin by its box.
constexpr int kMinSkinLuma = 30;
constexpr int kMaxSkinCr = 180;

/// ...and whatever lies in one of these boxes.
// clang-format off
constexpr ColourBox kSkinBoxes[] = {
    {{30, 110, 140}, {79, 129, 149}},
    {{30, 110, 150}, {79, 119, 159}},
    {{50, 120, 160}, {59, 129, 169}},
    {{60, 120, 150}, {69, 129, 159}},
    {{80, 120, 150}, {89, 129, 169}},
    {{80, 110, 140}, {89, 119, 169}},
    {{90, 120, 150}, {99, 129, 159}},
    {{90, 100, 140}, {109, 119, 169}},
    {{100, 120, 160}, {109, 129, 169}},
    {{110, 100, 135}, {119, 119, 179}},
    {{110, 120, 140}, {119, 129, 149}},
    {{110, 130, 140}, {119, 139, 149}},
    {{120, 100, 150}, {129, 129, 179}},
    {{120, 120, 135}, {129, 139, 139}},
    {{120, 130, 140}, {129, 139, 149}},
    {{120, 140, 135}, {129, 149, 169}},
    {{130, 100, 135}, {139, 139, 169}},
    {{140, 100, 140}, {159, 139, 179}},
    {{140, 110, 130}, {239, 119, 139}},
    {{160, 90, 140}, {179, 99, 149}},
    {{160, 100, 140}, {179, 129, 189}},
    {{160, 130, 140}, {179, 139, 139}}, // empty: its Cr bounds cross
    {{170, 130, 140}, {179, 139, 149}},
    {{170, 120, 150}, {179, 129, 159}},
    {{180, 100, 130}, {189, 109, 139}},
    {{180, 100, 140}, {199, 129, 179}},
    {{180, 120, 135}, {199, 149, 139}},
    {{190, 100, 140}, {199, 119, 179}},
    {{190, 120, 135}, {199, 139, 139}},
    {{200, 100, 140}, {209, 119, 169}},
    {{200, 120, 135}, {209, 149, 149}},
    {{210, 100, 150}, {219, 129, 159}},
    {{210, 100, 140}, {219, 119, 149}},
    {{210, 120, 135}, {219, 149, 159}},
    {{220, 110, 140}, {229, 124, 159}},
    {{220, 125, 135}, {229, 139, 139}},
    {{220, 110, 130}, {255, 119, 159}},
    {{250, 125, 125}, {255, 129, 129}},
    {{215, 90, 135}, {245, 109, 154}},
};
// clang-format on

/// Only colours whose largest channel is red have a hue below 60 degrees. Grey has none.
bool hasSkinHue(Rgb c)
{
    const int spread = c.r - std::min(c.g, c.b);
    // Also keeps the division below from a zero spread.
    if (c.r < std::max(c.g, c.b) || spread == 0)
        return false;
    // (200, 150, 120) gives 60 * 30 / 80 = 22 degrees, which is skin; with green and blue swapped
    // it is -22, which is not. Division drops the fraction, so hues just below 0 and just above 30
    // still pass.
    const int hueDegrees = 60 * (c.g - c.b) / spread;
    return hueDegrees >= 0 && hueDegrees <= kMaxSkinHueDegrees;
}

} // namespace

// No root is taken, so limits compared with it must be squared too: differences of 3, 4 and 0 give
// 25.
int squaredDistance(YCbCr a, YCbCr b)
{
    return (a.y - b.y) * (a.y - b.y) + (a.cb - b.cb) * (a.cb - b.cb) + (a.cr - b.cr) * (a.cr - b.cr);
}

// Each channel is averaged by itself and rounded down. Without colours, all three are 0, which
// cannot be told from a true mean of 0.
YCbCr meanOf(std::span<const YCbCr> colours)
{
    const auto mean = [&](Channel channel) {
        std::uint64_t sum = 0;
        for (const YCbCr& colour : colours)
            sum += colour.*channel;
        return colours.empty() ? 0 : static_cast<int>(sum / colours.size());
    };
    return {mean(&YCbCr::y), mean(&YCbCr::cb), mean(&YCbCr::cr)};
}

bool isGlint(YCbCr colour)
{
    return kGlintColours.contains(colour);
}

bool isSkin(YCbCr colour)
{
    // The two cheap limits come first and spare many colours the conversion to RGB.
    if (colour.y >= kMinSkinLuma && colour.cr <= kMaxSkinCr && hasSkinHue(toRgb(colour)))
        return true;
    return std::ranges::any_of(kSkinBoxes, [&](const ColourBox& box) { return box.contains(colour); });
}

} // namespace qv::redeye

/*
 * Converts a picture into the bytes of one of three pixel layouts, and single pixels back into RGB
 * or luma. Writing, reading and pasting all find their bytes through offsetsOf, so a change to a
 * layout must keep that method and the buffer size computed by the constructor in step. In the
 * 4:2:0 layouts the four pixels of a 2 x 2 block share one Cb and one Cr.
 */
#include "sim/drawing/still.h"

#include <algorithm>

namespace sim {
namespace {

// Twice the share of luma that is not blue, 2 * (1 - 0.114); the next is the same for red, 2 * (1
// - 0.299). Dividing an excess by them brings it into -127.5..127.5.
constexpr float kCbScale = 1.772f;
constexpr float kCrScale = 1.402f;

float lumaOf(float red, float green, float blue)
{
    return 0.299f * red + 0.587f * green + 0.114f * blue;
}

float lumaOf(const Picture& picture, int x, int y)
{
    return lumaOf(picture.at(x, y, 0), picture.at(x, y, 1), picture.at(x, y, 2));
}

/// The mean excess of one channel over luma in the 2 x 2 block at (left, top).
float blockExcess(const Picture& picture, int left, int top, int channel)
{
    float sum = 0;
    for (const int y : {top, top + 1})
        for (const int x : {left, left + 1})
            sum += picture.at(x, y, channel) - lumaOf(picture, x, y);
    return sum / 4;
}

float limited(float level)
{
    return std::clamp(level, 0.0f, 255.0f);
}

std::uint8_t rounded(float level)
{
    return static_cast<std::uint8_t>(limited(level + 0.5f));
}

} // namespace

Still::Still(const Picture& picture, Layout pixelLayout, int padding)
    : layout(pixelLayout), width(picture.width), height(picture.height),
      stride((layout == Rgbx ? 4 * width : width) + padding), bytes(stride * (layout == Rgbx ? height : height * 3 / 2))
{
    // Runs before the pixels are written, so the bytes they do not cover keep the pattern.
    for (std::size_t index = 0; index < bytes.size(); ++index)
        bytes[index] = static_cast<std::uint8_t>(index % 251);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const std::array<int, 3> offsets = offsetsOf(x, y);
            if (layout == Rgbx) {
                for (int channel = 0; channel < 3; ++channel)
                    bytes[offsets[channel]] = picture.at(x, y, channel);
                continue;
            }
            bytes[offsets[0]] = rounded(lumaOf(picture, x, y));
            if (x % 2 == 0 && y % 2 == 0) {
                // Pure blue has luma 29.07 and an excess of 225.93, which gives 128 + 127.5 =
                // 255.5; rounded() holds that at 255.
                bytes[offsets[1]] = rounded(128 + blockExcess(picture, x, y, 2) / kCbScale);
                bytes[offsets[2]] = rounded(128 + blockExcess(picture, x, y, 0) / kCrScale);
            }
        }
    }
}

std::array<int, 3> Still::offsetsOf(int x, int y) const
{
    const int row = y * stride;
    if (layout == Rgbx)
        return {row + 4 * x, row + 4 * x + 1, row + 4 * x + 2};
    if (layout == Nv12) {
        const int pair = (height + y / 2) * stride + x / 2 * 2;
        return {row + x, pair, pair + 1};
    }
    const int cb = height * stride + y / 2 * (stride / 2) + x / 2;
    return {row + x, cb, cb + height / 2 * (stride / 2)};
}

std::array<float, 3> Still::rgb(int x, int y) const
{
    const std::array<int, 3> offsets = offsetsOf(x, y);
    const auto level = [&](int channel) { return static_cast<float>(bytes[offsets[channel]]); };
    if (layout == Rgbx)
        return {level(0), level(1), level(2)};
    const float red = level(0) + kCrScale * (level(2) - 128);
    const float blue = level(0) + kCbScale * (level(1) - 128);
    // Green is what red and blue leave of luma, divided by its own weight of 0.587. Red and blue
    // go in before they are limited, as limiting them first would shift green.
    return {limited(red), limited((level(0) - lumaOf(red, 0, blue)) / lumaOf(0, 1, 0)), limited(blue)};
}

float Still::luma(int x, int y) const
{
    const auto [red, green, blue] = rgb(x, y);
    return lumaOf(red, green, blue);
}

// With an even left and top, each chroma sample is copied four times from one source. The patch
// must fit the width: at() checks against the end of the buffer, not of a row.
void Still::paste(const Still& patch, int left, int top)
{
    for (int y = 0; y < patch.height; ++y) {
        for (int x = 0; x < patch.width; ++x) {
            const std::array<int, 3> from = patch.offsetsOf(x, y);
            const std::array<int, 3> to = offsetsOf(left + x, top + y);
            for (int channel = 0; channel < 3; ++channel)
                bytes.at(to[channel]) = patch.bytes[from[channel]];
            if (layout == Rgbx)
                bytes.at(to[0] + 3) = patch.bytes[from[0] + 3];
        }
    }
}

} // namespace sim

/*
 * Measures the colours that a correction aims for: the typical pupil, the typical skin around the
 * eye, and a target redness. Pupil and skin go through the same band selection with different
 * models, and failure of either means no references. The target redness comes from the outline
 * instead, by comparing the pupil's interior with the iris just outside the red edge.
 */
#include "ipf/redeye/references.h"

#include "ipf/redeye/histogram.h"

#include <cstdlib>
#include <numeric>

namespace qv::redeye {
namespace {

using Colours = std::vector<YCbCr>;

/// The band of one channel that a typical colour lies in.
struct BandRule {
    // The order of rules matters, as each chroma band is measured on the colours that the rules
    // before it left.
    Channel channel;
    int sharePercent;
    int maxWidth;
    std::optional<int> start; ///< nothing: the most frequent level
};

/// Two bands of chroma that select the colours, then one of luma that these must fit.
using ColourModel = std::array<BandRule, 3>;

constexpr int kMinPupilCr = 130;
// Cr starts at the top level, and the 126 levels from 255 down to 130 are the widest band allowed,
// so kMinPupilCr is the lowest Cr that counts as pupil. Cb and luma start at their most frequent
// level.
constexpr ColourModel kPupilModel = {
    {{&YCbCr::cr, 90, 256 - kMinPupilCr, 255}, {&YCbCr::cb, 90, 30}, {&YCbCr::y, 90, 130}}};
constexpr ColourModel kSkinModel = {{{&YCbCr::cb, 70, 25}, {&YCbCr::cr, 70, 25}, {&YCbCr::y, 70, 60}}};

constexpr int kSkinWindowInEyes = 4;
constexpr int kInteriorPercent = 30;
constexpr int kRednessPerStep = 2;

constexpr int kMaxTargetRedness = 10;
constexpr int kMinTargetRednessOfDarkEye = -20;
constexpr int kDarkEyeLevel = 100; ///< green and blue lie below this

void keepLevels(Colours& colours, Channel channel, Span levels)
{
    std::erase_if(colours, [&](const YCbCr& colour) { return !levels.contains(colour.*channel); });
}

// Takes the colours by value because it thins them out.
std::optional<YCbCr> typicalColour(Colours colours, const ColourModel& model)
{
    for (const BandRule& rule : model) {
        const Histogram histogram(colours, rule.channel);
        const auto band = histogram.band(rule.start.value_or(histogram.mode()), rule.sharePercent, rule.maxWidth);
        if (!band)
            return std::nullopt;
        // Luma is only a test: it can reject the whole set, but the mean still includes colours
        // outside its band.
        if (rule.channel != &YCbCr::y)
            keepLevels(colours, rule.channel, *band);
    }
    return meanOf(colours);
}

Colours coloursOf(const Image& image, const Rect& area, const Rect& except)
{
    Colours colours;
    // A negative area would turn into a huge size when converted to the unsigned argument of
    // reserve().
    colours.reserve(std::max(area.area(), 0));
    area.forEachPixel([&](Point p) {
        if (!except.contains(p))
            colours.push_back(image.ycbcr(p));
    });
    return colours;
}

Colours skinAround(const Image& image, const Rect& eye)
{
    // An eye of 20 by 10 pixels asks for a window of 80 by 40 around its centre. The eye itself is
    // left out, so its colours cannot pass for skin.
    const Rect window = image.window(kSkinWindowInEyes * eye.width, kSkinWindowInEyes * eye.height, eye.centre());
    Colours colours = coloursOf(image, window, eye);
    std::erase_if(colours, [](YCbCr colour) { return !isSkin(colour); });
    return colours;
}

/// The darkest of the least red pixels that the scans crossed: the best hint at the pupil's true colour.
Rgb interiorColour(const Image& image, const Outline& outline)
{
    Colours colours;
    for (const Side* side : outline.sides()) {
        for (const ScanLine& scan : side->lines) {
            if (!scan.boundary)
                continue;
            // The boundary lies before the origin on the left and top side, hence the sorting. A
            // pixel that several scans cross counts once for each.
            const auto [first, last] = std::minmax(scan.origin, *scan.boundary);
            for (int position = first; position <= last; ++position)
                colours.push_back(image.ycbcr(side->point(scan.line, position)));
        }
    }
    // Cr must come first: the luma share is then taken from the least red colours, not from all of
    // them.
    for (const Channel channel : {&YCbCr::cr, &YCbCr::y})
        keepLevels(colours, channel, {0, Histogram(colours, channel).levelBelowShare(kInteriorPercent)});
    return toRgb(meanOf(colours));
}

std::optional<int> average(const std::vector<int>& values)
{
    if (values.empty())
        return std::nullopt;
    // Redness can be negative, so the size is made signed; dividing by an unsigned one would wreck
    // a negative sum.
    return std::accumulate(values.begin(), values.end(), 0) / static_cast<int>(values.size());
}

/// The least redness between a line's red edge and its boundary, lowered by its distance from the red edge.
std::optional<int> irisRedness(const Image& image, const Side& side, const ScanLine& scan)
{
    if (!scan.boundary || !scan.redEdge)
        return std::nullopt;
    const Ray ray = side.ray(scan.line, *scan.redEdge, side.outward);
    std::optional<int> least;
    int leastStep = 0;
    // Multiplying by `outward` makes the distance positive on either side. If the boundary is not
    // beyond the red edge, no step is taken and the line has no value.
    for (int step = 1; step <= (*scan.boundary - *scan.redEdge) * side.outward; ++step) {
        if (const int redness = image.rgb(ray.at(step)).redness(); !least || redness < *least) {
            least = redness;
            leastStep = step;
        }
    }
    // A least redness of 14 at step 3 counts as 14 - 2 * 3 = 8.
    return least ? std::optional(*least - kRednessPerStep * leastStep) : std::nullopt;
}

/// The four sides count alike, however many lines they have.
int irisRedness(const Image& image, const Outline& outline)
{
    std::vector<int> ofSides;
    for (const Side* side : outline.sides()) {
        std::vector<int> ofLines;
        for (const ScanLine& scan : side->lines)
            if (const std::optional<int> redness = irisRedness(image, *side, scan))
                ofLines.push_back(*redness);
        if (const std::optional<int> redness = average(ofLines))
            ofSides.push_back(*redness);
    }
    // Sides without a value are left out. Side averages of 4 and 10 give 7, even if one comes from
    // ten lines and the other from two.
    return average(ofSides).value_or(0);
}

int targetRedness(const Image& image, const Outline& outline)
{
    const Rgb interior = interiorColour(image, outline);
    // The redder of the two estimates is used, up to the cap. For -35 and -28 the target is -28; a
    // dark eye raises that to -20, while a brighter one keeps it.
    const int target = std::min(std::max(interior.redness(), irisRedness(image, outline)), kMaxTargetRedness);
    const bool darkEye = std::max(interior.g, interior.b) < kDarkEyeLevel;
    return darkEye ? std::max(target, kMinTargetRednessOfDarkEye) : target;
}

} // namespace

std::optional<References> measureReferences(const Image& image, const Rect& redArea, const std::optional<Rect>& glint,
                                            const Outline& outline)
{
    // The glint is left out, as its pixels would distort the pupil's colour.
    const std::optional<YCbCr> pupil = typicalColour(coloursOf(image, redArea, glint.value_or(Rect())), kPupilModel);
    if (!pupil)
        return std::nullopt;
    // The skin window is scaled from the boundaries rather than the red area, so the whole dark
    // area is kept out of the skin.
    const std::optional<YCbCr> skin = typicalColour(skinAround(image, outline.bounds()), kSkinModel);
    if (!skin)
        return std::nullopt;
    return References{*pupil, *skin, targetRedness(image, outline)};
}

} // namespace qv::redeye

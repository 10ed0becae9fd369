#include "ipf/redeye/segmentation.h"

#include "ipf/redeye/glint.h"

#include <cstdlib>

namespace qv::redeye {
namespace {

constexpr int kMaxBisections = 10;
constexpr int kPupilLumaRange = 50;
constexpr int kGlintClearance = 4; ///< pixels between a glint and the pupil's sides, below which it is on the rim

// The shape of a pupil, in percent.
constexpr int kMinAreaOfRed = 90;
constexpr int kMaxAreaOfDark = 150;
constexpr int kMaxAreaOfDarkUnlessRound = 100;
constexpr int kMinShareInDark = 70;
constexpr int kMaxSquaredWidthOfDark = 200;
constexpr Span kRoundAspect = {91, 109};
constexpr int kMinRoundFill = 81;

enum class Fit { Good, TooSmall, TooLarge, Nothing };

/// Cr thresholds by leniency: 0 percent gives the strictest, 100 the laxest.
struct Thresholds {
    int strictest;
    int laxest;

    int at(int leniency) const { return strictest - (strictest - laxest) * leniency / 100; }
};

/// Grows the pupil within fixed limits, at any Cr threshold.
struct PupilGrower {
    const Image& image;
    const ColourBox& colours;
    Point seed;
    int lastSeedColumn;
    Rect extent;

    std::optional<Region> grow(int minCr) const
    {
        const auto admits = [&](YCbCr colour) { return colour.cr >= minCr && colours.contains(colour); };
        return Region::grow(image, {seed, lastSeedColumn, extent, admits});
    }
};

/// The reddest pixel of the patch around the seed that has the seed's colour or a redder one.
std::optional<Point> reddestNearSeed(const Image& image, const Location& location)
{
    const YCbCr seed = image.ycbcr(location.seed);
    const ColourBox alike = {{seed.y - 30, seed.cb - 10, seed.cr - 10}, {seed.y + 30, seed.cb + 10, seed.cr + 50}};
    const auto admits = [&](YCbCr colour) { return alike.contains(colour); };
    const auto patch = Region::grow(image, {location.seed, location.red.right(), location.red, admits});
    return patch ? std::optional(patch->reddestPixel(image)) : std::nullopt;
}

/// Leaks far to the sides: a pupil is about as wide as the dark area around it.
bool farWiderThanDark(const Region& region, const Location& location)
{
    const int width = region.bounds().width;
    return percent(width * width, location.dark.area()) > kMaxSquaredWidthOfDark;
}

Fit judge(const std::optional<Region>& region, const Location& location)
{
    if (!region)
        return Fit::Nothing;
    const Rect box = region->bounds();
    const int area = region->area();
    if (percent(area, location.red.area()) < kMinAreaOfRed)
        return Fit::TooSmall;

    const bool round =
        kRoundAspect.contains(percent(box.width, box.height)) && percent(area, box.area()) >= kMinRoundFill;
    const bool oversized = percent(area, location.dark.area()) > (round ? kMaxAreaOfDark : kMaxAreaOfDarkUnlessRound);
    const bool leaking = box.sharesSideWith(location.search) ||
                         percent(region->areaWithin(location.dark), area) < kMinShareInDark ||
                         farWiderThanDark(*region, location);
    return oversized || leaking ? Fit::TooLarge : Fit::Good;
}

/// The least leniency whose threshold lies below `cr`.
int leniencyAdmitting(int cr, const Thresholds& thresholds)
{
    int leniency = percent(thresholds.strictest - cr, thresholds.strictest - thresholds.laxest);
    while (leniency < 100 && cr <= thresholds.at(leniency))
        ++leniency;
    return leniency;
}

/// The Cr threshold that gives a pupil of a good shape or, failing that, one that is too small but not far too wide.
std::optional<int> chooseThreshold(const PupilGrower& grower, const Location& location)
{
    const Thresholds thresholds = {location.darkColours.max.cr, location.darkColours.min.cr};
    if (thresholds.strictest == thresholds.laxest)
        return std::nullopt; // nothing is redder than anything else

    int lower = leniencyAdmitting(grower.image.ycbcr(grower.seed).cr, thresholds);
    int upper = 100;
    int leniency = std::max(lower, 50);
    std::optional<int> tooStrict;
    for (int move = 0; move < kMaxBisections; ++move) {
        const int threshold = thresholds.at(leniency);
        const int tried = leniency;
        const std::optional<Region> region = grower.grow(threshold);
        switch (judge(region, location)) {
        case Fit::Good:
            return threshold;
        case Fit::Nothing:
            return std::nullopt;
        case Fit::TooSmall:
            // A region too small for the red area is judged no further, and the last one is the fallback. A dark
            // pupil has little red, so the reddest pixels near it may be a reddish lid or crease: a thin band that
            // runs far out to the sides. Such a fallback is no pupil. A real pupil found from an eye point on its
            // rim may lie largely outside the dark area or reach the search's limit, and is kept.
            tooStrict = farWiderThanDark(*region, location) ? std::nullopt : std::optional(threshold);
            lower = leniency;
            leniency += (upper - leniency) / 2;
            break;
        case Fit::TooLarge:
            upper = leniency;
            leniency -= (leniency - lower) / 2;
            break;
        }
        if (leniency == tried)
            break;
    }
    return tooStrict;
}

/// The threshold at which the pupil covers the size of `needed`, and comes closest to that of `ideal`.
std::optional<int> thresholdToFill(const PupilGrower& grower, const Thresholds& thresholds, const Rect& needed,
                                   const Rect& ideal)
{
    std::optional<int> best;
    int bestMiss = 0;
    int lower = 0;
    int upper = 100;
    int leniency = 50;
    for (int move = 0; move < kMaxBisections; ++move) {
        const int threshold = thresholds.at(leniency);
        const std::optional<Region> region = grower.grow(threshold);
        if (!region)
            break;

        const Rect box = region->bounds();
        bool settled = false;
        if (box.width < needed.width || box.height < needed.height) {
            settled = best == threshold - 1;
            lower = leniency;
        } else if (box.width >= grower.extent.width || box.height >= grower.extent.height) {
            settled = best == threshold + 1;
            upper = leniency;
        } else {
            const int excess = (percent(box.height, ideal.height) + percent(box.width, ideal.width)) / 2 - 100;
            if (!best || std::abs(excess) < bestMiss) {
                best = threshold;
                bestMiss = std::abs(excess);
            }
            settled = excess == 0 || (excess > 0 && threshold == thresholds.strictest - 1);
            (excess > 0 ? upper : lower) = leniency;
        }

        const int next = (lower + upper) / 2;
        if (settled || next == leniency)
            break;
        leniency = next;
    }
    return best;
}

/// Takes the glint for the eye's centre and lowers the threshold until the pupil is a square about it. Nothing if no
/// threshold does that.
std::optional<Region> regrowAroundGlint(const PupilGrower& first, int threshold, const Rect& pupil, const Rect& glint)
{
    const Image& image = first.image;
    const Rect both = pupil.united(glint);
    const Point centre = glint.centre();
    const int side = 2 * std::max(centre.x - both.x, both.right() - centre.x);
    const Rect ideal = image.window(side, side, centre);
    const Rect extent = image.window(2 * ideal.width, 2 * ideal.height, ideal.centre());

    const PupilGrower grower = {image, first.colours, first.seed, ideal.right(), extent};
    const std::optional<int> best = thresholdToFill(grower, {threshold, image.colourRange(ideal).min.cr}, both, ideal);
    return best ? grower.grow(*best) : std::nullopt;
}

} // namespace

std::optional<Pupil> segmentPupil(const Image& image, const Location& location)
{
    const std::optional<Point> seed = reddestNearSeed(image, location);
    if (!seed)
        return std::nullopt;
    const PupilGrower grower = {image, location.pupilColours, *seed, location.red.right(), location.search};
    const std::optional<int> threshold = chooseThreshold(grower, location);
    const std::optional<Region> grown = threshold ? grower.grow(*threshold) : std::nullopt;
    if (!grown)
        return std::nullopt;

    Pupil pupil = {*seed, grown->darkPart(image, kPupilLumaRange)};
    const Rect bounds = pupil.region.bounds();
    pupil.glint = findGlint(image, bounds);
    if (pupil.glint && !bounds.contains(pupil.glint->widened(kGlintClearance))) {
        if (const std::optional<Region> regrown = regrowAroundGlint(grower, *threshold, bounds, *pupil.glint))
            pupil.region = regrown->darkPart(image, kPupilLumaRange);
    }
    return pupil;
}

} // namespace qv::redeye

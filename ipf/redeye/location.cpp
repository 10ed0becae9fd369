#include "ipf/redeye/location.h"

#include "ipf/redeye/ray.h"
#include "ipf/redeye/region.h"

#include <cstdlib>

namespace qv::redeye {
namespace {

constexpr int kMinSeedCr = 130;
constexpr int kMinSeedCrOverCb = 5;
constexpr std::array<int, 4> kSeedWindowSides = {4, 8, 12, 16};

constexpr std::array<Point, 8> kDirections = {{{0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}}};
constexpr int kRedEdgeSteps = 31;
constexpr int kDarkEdgeSteps = 63;

constexpr YCbCr kUniformTolerance = {40, 20, 30};
constexpr int kMaxDifferentPercent = 30;
constexpr int kMinUniformRays = 5;

constexpr int kSearchSideInRadii = 5;
constexpr int kPupilLumaMargin = 10;

bool isRed(YCbCr colour)
{
    return colour.cr >= kMinSeedCr && colour.cr - colour.cb >= kMinSeedCrOverCb;
}

/// Favours the red and the dark.
int seedMerit(YCbCr colour)
{
    return 2 * colour.cr + (255 - colour.y) + (255 - colour.cb);
}
constexpr int kNeutralMerit = 2 * 128 + 2 * 127; ///< of mid grey

/// The nearest edge in each of the eight directions from one point.
class Fan {
public:
    Fan(const Image& image, Point centre, const EdgeSearch& search) : image_(&image), centre_(centre), search_(search)
    {
        for (std::size_t index = 0; index < kDirections.size(); ++index)
            walk(index, search.maxSteps, search.halfWindow);
    }

    int halfWindow() const { return search_.halfWindow; }
    Ray ray(std::size_t index) const { return {centre_, kDirections[index]}; }

    /// Valid after complete() has succeeded.
    int edgeStep(std::size_t index) const { return *edgeSteps_[index]; }

    /// Most rays keep the centre's colour up to their edge, so the window has not stepped over a nearer one.
    bool isUniform() const
    {
        int uniformRays = 0;
        for (std::size_t index = 0; index < kDirections.size(); ++index)
            uniformRays += keepsColour(ray(index), edgeSteps_[index].value_or(1));
        return uniformRays >= kMinUniformRays;
    }

    /// Looks again, with a finer window, where an edge lies unusually far or is missing. False if one stays missing.
    bool complete()
    {
        shortenFarRays();
        for (std::size_t index = 0; index < kDirections.size(); ++index) {
            if (!edgeSteps_[index])
                walk(index, search_.maxSteps, 1);
            if (!edgeSteps_[index])
                return false;
        }
        return true;
    }

private:
    void walk(std::size_t index, int maxSteps, int halfWindow)
    {
        const std::vector<Edge> edges = findEdges(*image_, ray(index), {search_.change, maxSteps, halfWindow});
        edgeSteps_[index] = edges.empty() ? std::nullopt : std::optional(edges.front().step);
    }

    bool keepsColour(const Ray& along, int steps) const
    {
        const YCbCr first = image_->ycbcr(centre_);
        int different = 0;
        for (int step = 1; step < steps; ++step) {
            const YCbCr c = image_->ycbcr(along.at(step));
            different += std::abs(c.y - first.y) > kUniformTolerance.y ||
                         std::abs(c.cb - first.cb) > kUniformTolerance.cb ||
                         std::abs(c.cr - first.cr) > kUniformTolerance.cr;
        }
        return percent(different, steps) <= kMaxDifferentPercent;
    }

    void shortenFarRays()
    {
        std::vector<int> found;
        for (const std::optional<int>& step : edgeSteps_)
            if (step)
                found.push_back(*step);
        if (found.empty())
            return;
        const int limit = 2 * usualReach(found);
        for (std::size_t index = 0; index < kDirections.size(); ++index)
            if (edgeSteps_[index] > limit)
                walk(index, *edgeSteps_[index], 2);
    }

    const Image* image_;
    Point centre_;
    EdgeSearch search_;
    std::array<std::optional<int>, kDirections.size()> edgeSteps_;
};

/// Uses the widest window that suits the pupil's size.
Fan castRedFan(const Image& image, Point seed)
{
    for (int halfWindow = 4;; halfWindow /= 2) {
        const Fan fan(image, seed, {Change::CrFalls, kRedEdgeSteps, halfWindow});
        if (halfWindow == 1 || fan.isUniform())
            return fan;
    }
}

/// How far the rectangle reaches from a point inside it, along each axis.
Point reachOf(const Rect& area, Point from)
{
    return {std::max(area.right() - from.x, from.x - area.x), std::max(area.bottom() - from.y, from.y - area.y)};
}

/// Between the colours of the red area and those of the dark area around it.
ColourBox pupilColoursOf(const ColourBox& red, const ColourBox& dark)
{
    return {.min = {std::max(red.min.y - kPupilLumaMargin, dark.min.y), (red.min.cb + dark.min.cb) / 2,
                    (red.min.cr + dark.min.cr) / 2},
            .max = {std::min(red.max.y + kPupilLumaMargin, dark.max.y), (red.max.cb + dark.max.cb) / 2,
                    (red.max.cr + dark.max.cr) / 2}};
}

/// An eye point on a glint, inside the pupil or on its rim. When the glint straddles the rim, the smallest window
/// around it that holds a red pixel may hold only the iris beside it, whose faintly red pixels pass the test for red,
/// while the pupil lies a few pixels further on. So from any glint the seed is the nearest pixel that is about as red
/// and dark as the best of the widest window.
std::optional<Point> seedBesideGlint(const Image& image, Point eye)
{
    const Rect window = image.window(kSeedWindowSides.back(), kSeedWindowSides.back(), eye);
    std::optional<int> best;
    window.forEachPixel([&](Point p) {
        if (const YCbCr colour = image.ycbcr(p); isRed(colour))
            best = std::max(best.value_or(0), seedMerit(colour));
    });
    if (!best)
        return std::nullopt;
    const int enough = *best - (*best - kNeutralMerit) / 4;
    std::optional<Point> nearest;
    const auto distance = [&](Point p) { return (p.x - eye.x) * (p.x - eye.x) + (p.y - eye.y) * (p.y - eye.y); };
    window.forEachPixel([&](Point p) {
        const YCbCr colour = image.ycbcr(p);
        if (isRed(colour) && seedMerit(colour) >= enough && (!nearest || distance(p) < distance(*nearest)))
            nearest = p;
    });
    return nearest;
}

} // namespace

std::optional<Point> findSeed(const Image& image, Point eye)
{
    const YCbCr atEye = image.ycbcr(eye);
    if (isRed(atEye))
        return eye;
    if (isGlint(atEye))
        return seedBesideGlint(image, eye);
    for (const int side : kSeedWindowSides) {
        std::optional<Point> best;
        image.window(side, side, eye).forEachPixel([&](Point p) {
            const YCbCr colour = image.ycbcr(p);
            if (isRed(colour) && (!best || seedMerit(colour) > seedMerit(image.ycbcr(*best))))
                best = p;
        });
        if (best)
            return best;
    }
    return std::nullopt;
}

std::optional<Location> locatePupil(const Image& image, Point seed)
{
    Fan redFan = castRedFan(image, seed);
    Fan darkFan(image, seed, {Change::LumaRises, kDarkEdgeSteps, redFan.halfWindow()});
    if (!redFan.complete() || !darkFan.complete())
        return std::nullopt;

    Rect red = Rect::of(seed);
    Rect darkEdges = Rect::of(seed);
    for (std::size_t index = 0; index < kDirections.size(); ++index) {
        const Ray ray = darkFan.ray(index);
        const int darkStep = darkFan.edgeStep(index);
        red = red.united(Rect::of(ray.at(std::min(redFan.edgeStep(index), darkStep)))); // red ends within the dark
        darkEdges = darkEdges.united(Rect::of(ray.at(darkStep)));
    }

    const Point edgeReach = reachOf(darkEdges, seed);
    const Rect dark = image.window(2 * edgeReach.x, 2 * edgeReach.y, seed).united(red);
    const Point darkReach = reachOf(dark, seed);
    const int searchSide = std::min(kSearchSideInRadii * std::max(darkReach.x, darkReach.y), Region::kLongestSide);
    const Rect search = image.window(searchSide, searchSide, seed);
    if (!search.contains(dark))
        return std::nullopt;

    const ColourBox darkColours = image.colourRange(dark);
    return Location{seed, red, dark, search, darkColours, pupilColoursOf(image.colourRange(red), darkColours)};
}

} // namespace qv::redeye

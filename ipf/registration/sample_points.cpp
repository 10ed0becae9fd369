#include "ipf/registration/sample_points.h"

#include "common/numeric.h"

#include <cmath>

namespace qv::hdr {
namespace {

/// The reach of the 5 x 5 filter.
constexpr int kBorder = 2;

constexpr std::size_t kMostPasses = 10;

using Polygon = std::vector<Position>;

/// The part of a convex polygon where `axis` is at least `limit` (`side` 1) or at most `limit` (`side` -1).
Polygon clipped(const Polygon& polygon, double Position::*axis, double limit, int side)
{
    Polygon kept;
    for (std::size_t index = 0; index < polygon.size(); ++index) {
        const Position& from = polygon[index];
        const Position& to = polygon[(index + 1) % polygon.size()];
        const double fromDepth = side * (from.*axis - limit);
        const double toDepth = side * (to.*axis - limit);
        if (fromDepth >= 0)
            kept.push_back(from);
        if (fromDepth * toDepth < 0) {
            const double share = fromDepth / (fromDepth - toDepth);
            kept.push_back({std::lerp(from.x, to.x, share), std::lerp(from.y, to.y, share)});
            kept.back().*axis = limit;
        }
    }
    return kept;
}

struct Overlap {
    double area = 0; ///< whole pixels
    Pixel topLeft;
    Pixel bottomRight = {0, 0};
};

Overlap overlapOf(const MotionModel& model, LevelSize size)
{
    Polygon polygon;
    if (const auto outline = model.frameOutline(size))
        polygon.assign(outline->begin(), outline->end());
    polygon = clipped(clipped(polygon, &Position::x, 0, 1), &Position::x, size.width - 1, -1);
    polygon = clipped(clipped(polygon, &Position::y, 0, 1), &Position::y, size.height - 1, -1);

    Overlap overlap = {.topLeft = {size.width, size.height}};
    double twiceArea = 0;
    for (std::size_t index = 0; index < polygon.size(); ++index) {
        const Position& vertex = polygon[index];
        const Position& next = polygon[(index + 1) % polygon.size()];
        twiceArea += vertex.x * next.y - next.x * vertex.y;
        const Pixel pixel = {saturate<int>(vertex.x), saturate<int>(vertex.y)};
        overlap.topLeft = {std::min(overlap.topLeft.x, pixel.x), std::min(overlap.topLeft.y, pixel.y)};
        overlap.bottomRight = {std::max(overlap.bottomRight.x, pixel.x), std::max(overlap.bottomRight.y, pixel.y)};
    }
    // A triangle covers ground too. Counted as no area, it would be sampled at every pixel of its box.
    overlap.area = std::floor(std::fabs(twiceArea) / 2);
    return overlap;
}

/// The places in a cell in the order in which they are tried: its corner, then the centres and the middles of the
/// edges of ever smaller squares.
std::vector<Pixel> placesInCell(int side)
{
    // Halving does not reach all of this cell.
    if (side == 3)
        return {{0, 0}, {1, 1}, {2, 2}, {1, 2}, {2, 1}, {1, 0}, {0, 1}, {2, 0}, {0, 2}};

    std::vector<Pixel> places = {{0, 0}};
    const auto offer = [&](Pixel place) {
        if (places.size() < kMostPasses && place.x < side && place.y < side && std::ranges::count(places, place) == 0)
            places.push_back(place);
    };
    for (int span = side; span > 1 && places.size() < kMostPasses; span /= 2) {
        const int half = span / 2;
        std::vector<Pixel> centres;
        for (int y = half; y < side; y += span) {
            for (int x = half; x < side; x += span)
                centres.push_back({x, y});
        }
        std::ranges::for_each(centres, offer);
        for (const Pixel centre : centres) {
            for (const Pixel step : {Pixel{0, -half}, {half, 0}, {0, half}, {-half, 0}})
                offer({centre.x + step.x, centre.y + step.y});
        }
    }
    return places;
}

} // namespace

std::vector<Pixel> gridPoints(const MotionModel& model, LevelSize size, int targetCount)
{
    const Overlap overlap = overlapOf(model, size);
    // Without an overlap there is nothing to sample; spacing 1 would reserve a row for every pixel of the level.
    if (overlap.area == 0)
        return {};
    const int spacing = std::max(1, saturate<int>(std::sqrt(overlap.area / targetCount)));
    const Pixel begin = {std::max(overlap.topLeft.x, kBorder) + 1, std::max(overlap.topLeft.y, kBorder) + 1};
    const Pixel end = {std::min(overlap.bottomRight.x, size.width - kBorder) - 1,
                       std::min(overlap.bottomRight.y, size.height - kBorder) - 1};
    std::vector<Pixel> points;
    for (int y = begin.y; y < end.y; y += spacing) {
        for (int x = begin.x; x < end.x; x += spacing)
            points.push_back({x, y});
    }
    return points;
}

std::vector<Pixel> selectPoints(const LevelImage& image, int targetCount, LevelRange band)
{
    const Pixel end = {image.size.width - kBorder, image.size.height - kBorder};
    if (end.x <= kBorder || end.y <= kBorder)
        return {};
    const double area = static_cast<double>(end.x - kBorder) * (end.y - kBorder);
    const int cell = std::max(1, saturate<int>(std::round(std::sqrt(area / targetCount))));

    // The first pass goes beyond the target, so that the bottom of the image is not left out.
    int wanted = kMostListedPoints;
    std::vector<Pixel> points;
    for (const Pixel place : placesInCell(cell)) {
        for (int y = kBorder + place.y; y < end.y; y += cell) {
            for (int x = kBorder + place.x; x < end.x; x += cell) {
                if (std::ssize(points) >= wanted)
                    return points;
                if (const std::uint8_t value = *image.at({x, y}); value >= band.low && value <= band.high)
                    points.push_back({x, y});
            }
        }
        wanted = std::min(wanted, targetCount);
    }
    return points;
}

} // namespace qv::hdr

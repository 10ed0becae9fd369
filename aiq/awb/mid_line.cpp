#include "aiq/awb/mid_line.h"

#include <algorithm>

namespace qv::aiq::awb {
namespace {

constexpr std::uint32_t kWarmestCct = 3000;
constexpr std::uint32_t kCoolestCct = 8000;
constexpr float kReachFromCct = 4000;
constexpr float kReachToCct = 6500;
constexpr float kFullWeightDistance = 0.01F;

} // namespace

MidLine::MidLine(const Locus* locus)
{
    if (!locus)
        return;
    const auto isCommon = [](const LocusPoint& point) { return point.cct >= kWarmestCct && point.cct <= kCoolestCct; };
    const std::span<const LocusPoint> all = locus->points();
    const auto first = std::ranges::find_if(all, isCommon);
    for (const LocusPoint& point : std::span(first, first + std::ranges::count_if(all, isCommon))) {
        const Point middle = point.bands[kInner].middle();
        points_.push_back({middle.x, middle.y, static_cast<float>(point.cct)});
    }
    if (points_.empty())
        return;

    const auto firstFrom = [&](float cct) {
        return std::ranges::find_if(points_, [cct](const Point& point) { return point.tag >= cct; });
    };
    const auto warm = firstFrom(kReachFromCct);
    const auto cool = firstFrom(kReachToCct);
    if (cool != points_.end() || points_.size() >= 2) {
        reach_ = distanceBetween(warm != points_.end() ? *warm : points_.front(),
                                 cool != points_.end() ? *cool : points_.back());
    }
}

float MidLine::weightOf(const Point& color) const
{
    if (points_.empty())
        return 1;
    const float nearness = std::min(reach_ + kFullWeightDistance - distanceTo(color), reach_);
    return nearness > 0 ? nearness / reach_ : 0;
}

/// Walks from the warm end for as long as the points come nearer, then looks between the last two.
float MidLine::distanceTo(const Point& color) const
{
    float nearestSquared = chroma::distanceSquared(color, points_.front());
    for (std::size_t i = 1; i < points_.size(); ++i) {
        const float nextSquared = chroma::distanceSquared(color, points_[i]);
        if (nextSquared >= nearestSquared) {
            const float nearest = std::sqrt(nearestSquared);
            const float next = std::sqrt(nextSquared);
            if (next == 0)
                return 0;
            return std::min(nearest, distanceBetween(color, mix(points_[i - 1], next / (nearest + next), points_[i])));
        }
        nearestSquared = nextSquared;
    }
    return std::sqrt(nearestSquared);
}

} // namespace qv::aiq::awb

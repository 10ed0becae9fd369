#include "aiq/awb/mid_line.h"

#include <algorithm>
#include <bit>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace qv::aiq::awb {
namespace {

constexpr std::uint32_t kWarmestCct = 3000;
constexpr std::uint32_t kCoolestCct = 8000;
constexpr float kReachFromCct = 4000;
constexpr float kReachToCct = 6500;
constexpr float kFullWeightDistance = 0.01F;

#if defined(__SSE2__)
/// Of a block of points, lane by lane the same sums as chroma::distanceSquared.
__m128 squaredDistances(__m128 x, __m128 y, const float* xs, const float* ys)
{
    const __m128 dx = _mm_sub_ps(x, _mm_loadu_ps(xs));
    const __m128 dy = _mm_sub_ps(y, _mm_loadu_ps(ys));
    return _mm_add_ps(_mm_mul_ps(dx, dx), _mm_mul_ps(dy, dy));
}
#endif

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

    const std::size_t blocks = (points_.size() + kBlock - 1) / kBlock;
    xs_.assign(1 + blocks * kBlock, std::numeric_limits<float>::infinity());
    ys_.assign(xs_.size(), std::numeric_limits<float>::infinity());
    for (std::size_t i = 0; i < points_.size(); ++i) {
        xs_[i] = points_[i].x;
        ys_[i] = points_[i].y;
    }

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
    const std::size_t next = firstNoNearer(color);
    if (next >= points_.size())
        return distanceBetween(color, points_.back());
    const float nearest = distanceBetween(color, points_[next - 1]);
    const float nextDistance = distanceBetween(color, points_[next]);
    if (nextDistance == 0)
        return 0;
    return std::min(nearest, distanceBetween(color, mix(points_[next - 1], nextDistance / (nearest + nextDistance),
                                                        points_[next])));
}

/// The first point after the first that lies no nearer than the one before it. The size of `points_` or more when
/// none does, which only a colour that is not a number reaches.
///
/// Every colour of a frame walks here, so the squared distances of four points are compared at once. They are the
/// same sums as the scalar walk's, and give the same answer.
std::size_t MidLine::firstNoNearer(const Point& color) const
{
#if defined(__SSE2__)
    const __m128 x = _mm_set1_ps(color.x);
    const __m128 y = _mm_set1_ps(color.y);
    for (std::size_t start = 1; start < xs_.size(); start += kBlock) {
        const __m128 these = squaredDistances(x, y, &xs_[start], &ys_[start]);
        const __m128 before = squaredDistances(x, y, &xs_[start - 1], &ys_[start - 1]);
        const auto noNearer = static_cast<unsigned>(_mm_movemask_ps(_mm_cmpge_ps(these, before)));
        if (noNearer != 0)
            return start + static_cast<std::size_t>(std::countr_zero(noNearer));
    }
    return xs_.size();
#else
    for (std::size_t next = 1; next < points_.size(); ++next) {
        if (chroma::distanceSquared(color, points_[next]) >= chroma::distanceSquared(color, points_[next - 1]))
            return next;
    }
    return points_.size();
#endif
}

} // namespace qv::aiq::awb

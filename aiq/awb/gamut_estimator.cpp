/*
 * Scores the lights of the locus by how much area the frame's colours keep once they are balanced
 * for that light, colour-corrected and limited to a displayable range. estimate reduces the cells
 * to a hull outline, fills areas_ in locus order and lets likeliestInterval choose from it. That
 * order matters, since positions in areas_ are read as places on the locus.
 */
#include "aiq/awb/gamut_estimator.h"

#include <algorithm>
#include <numeric>

namespace qv::aiq::awb {
namespace {

// Sizes the array in areaUnder, which is written without a bounds check, so it must not be less
// than the hull can return.
constexpr std::size_t kMaxOutlineVertices = 8; // of a one-level hull

/// Moves a share of each row's cross terms onto its diagonal, which keeps the row's sum.
Matrix3 desaturated(Matrix3 matrix, float share)
{
    for (std::size_t row = 0; row < 3; ++row) {
        float& oneCrossTerm = matrix[3 * row + (row + 1) % 3];
        float& otherCrossTerm = matrix[3 * row + (row + 2) % 3];
        // Taken from both terms before either changes. With a share of 0.5, the row 1.6, -0.4,
        // -0.2 moves -0.3 and becomes 1.3, -0.25, -0.05, which still sums to 1.
        const float moved = (oneCrossTerm + otherCrossTerm) * share;
        matrix[4 * row] += moved;
        oneCrossTerm -= moved / 2;
        otherCrossTerm -= moved / 2;
    }
    return matrix;
}

} // namespace

GamutEstimator::GamutEstimator(const Tuning& tuning, const Locus& locus, std::size_t maxCells)
    : tuning_(tuning), locus_(locus), hull_(maxCells), areas_(locus.points().size())
{
}

std::optional<Point> GamutEstimator::estimate(std::span<const Point> cells, const ColorCalibration& colors)
{
    const std::span<const Point> outline = hull_.build(cells, chroma::HullMode::OneLevel);
    if (outline.size() < 3)
        return std::nullopt;
    std::ranges::transform(locus_.points(), areas_.begin(),
                           [&](const LocusPoint& light) { return areaUnder(light, outline, colors); });
    return locus_.innerCentre(likeliestInterval());
}

float GamutEstimator::areaUnder(const LocusPoint& light, std::span<const Point> outline,
                                const ColorCalibration& colors) const
{
    if (!isPossibleColor(light.centre))
        return 0;
    const Matrix3 matrix = desaturated(colors.matricesForCct(light.cct).statistics, tuning_.gamutDesaturation);
    // The floor is applied last and so wins over the ceiling. For green it also keeps the divisor
    // of the ratios above 0.
    const auto limited = [&](float level, float floor) {
        return std::max(std::min(level, tuning_.gamutCeiling), floor);
    };

    std::array<Point, kMaxOutlineVertices> shown;
    std::ranges::transform(outline, shown.begin(), [&](const Point& vertex) {
        const Color color = transform(matrix, balanced(vertex, light.centre));
        return Color{limited(color.red, tuning_.gamutRedBlueFloor), limited(color.green, tuning_.gamutGreenFloor),
                     limited(color.blue, tuning_.gamutRedBlueFloor)}
            .ratios();
    });
    return chroma::area(std::span(shown).first(outline.size()));
}

/// A weighted mean of the largest area's place and the two ends of the plateau around it.
int GamutEstimator::likeliestInterval() const
{
    const auto largest = std::ranges::max_element(areas_);
    const float mean = std::accumulate(areas_.begin(), areas_.end(), 0.0F) / static_cast<float>(areas_.size());
    const float threshold = (*largest - mean) * tuning_.gamutThreshold + mean;

    // The plateau runs from the first area that reaches the threshold to the last that exceeds it.
    // When all areas are equal none exceeds their mean, and the plateau extends to the end of the
    // locus.
    const auto reaches = std::ranges::find_if(areas_, [&](float area) { return area >= threshold; });
    const auto exceeds = std::find_if(areas_.rbegin(), areas_.rend(), [&](float area) { return area > threshold; });
    const int end = locus_.lastInterval();
    // There is one interval fewer than points, so a hit on the last point is brought back to the
    // last interval.
    const int first = std::min(static_cast<int>(reaches - areas_.begin()), end);
    const int last =
        exceeds == areas_.rend() ? end : std::max(end - static_cast<int>(exceeds - areas_.rbegin()), first);
    const int peak = std::min(static_cast<int>(largest - areas_.begin()), end);

    const int peakEighths = 8 - tuning_.gamutFirstEighths - tuning_.gamutLastEighths;
    // By default the weights are 3, 3 and 2 eighths: a first of 6, a last of 14 and a peak of 9
    // give (18 + 42 + 18 + 3) / 8 = 10. Adding 3 rounds to the nearest interval, with halves going
    // down.
    return (tuning_.gamutFirstEighths * first + tuning_.gamutLastEighths * last + peakEighths * peak + 3) / 8;
}

} // namespace qv::aiq::awb

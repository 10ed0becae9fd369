/*
 * Resizes a grid in two ways. Enlarging interpolates along the source rows first and then down
 * each column, from four neighbours each time, with points beyond the edges continued from the two
 * nearest. Shrinking averages the source area under each target point, and counts the source
 * points at the ends of that area by the part covered.
 */
#include "isp/grid_resampling.h"

#include "common/numeric.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace qv::isp {
namespace {

using Source = Grid<const std::uint16_t>;

/// Item `index` of a line of `count`, continued straight beyond both ends.
template <typename Line>
int extrapolated(int index, int count, Line line)
{
    // For a line that starts 10, 14, index -1 gives 6. The slope takes two items, so the count
    // must be at least 2.
    if (index < 0)
        return line(0) + index * (line(1) - line(0));
    if (index >= count)
        return line(count - 1) + (index - count + 1) * (line(count - 1) - line(count - 2));
    return line(index);
}

// Past a corner both directions are extended: the row beyond the grid is built from two rows that
// are themselves continued sideways.
int extendedPoint(const Source& source, int x, int y)
{
    return extrapolated(y, source.height, [&](int row) {
        return extrapolated(x, source.width, [&](int column) { return int{source.at(column, row)}; });
    });
}

/// Between the second and the third of four points.
std::uint16_t catmullRom(const std::array<int, 4>& points, double t)
{
    const auto [before, from, to, after] = points;
    const double bend = (2 * before - 5 * from + 4 * to - after) + t * (3 * (from - to) + after - before);
    // The curve can overshoot its points, hence the saturation: 100, 0, 0, 0 at t = 0.5 gives
    // -6.25.
    return saturate<std::uint16_t>(from + 0.5 * t * ((to - before) + t * bend) + 0.5);
}

/// Where a target point lies among the source's.
struct Place {
    int index;
    float fraction;
};

Place placeOf(int point, int targetCount, int sourceCount)
{
    // Counted from 0, point 3 of 5 over 3 source points lies at 3 / 4 * 2 = 1.5. The last target
    // point falls on the last source point with fraction 0.
    const float place =
        static_cast<float>(point) / static_cast<float>(targetCount - 1) * static_cast<float>(sourceCount - 1);
    const int index = static_cast<int>(place);
    return {index, place - static_cast<float>(index)};
}

/// The source points that a target point covers along one axis; those at its ends only in part.
class Cover {
public:
    Cover(int point, float ratio, int sourceCount)
        : from_(static_cast<float>(point) * ratio), to_(static_cast<float>(point + 1) * ratio),
          sourceCount_(sourceCount)
    {
    }

    int first() const { return static_cast<int>(from_); }

    /// Rounding can carry the last target point a hair past the source.
    int end() const { return std::min(static_cast<int>(std::ceil(to_)), sourceCount_); }

    float weight(int index) const
    {
        // With a ratio of 2.5, point 1 covers 2.5 to 5: index 2 weighs 0.5, and 3 and 4 weigh 1.
        // The first index can ignore to_ because a ratio of at least 1 carries the cover to the
        // end of that index or beyond.
        if (index == first())
            return 1 - (from_ - static_cast<float>(index));
        return std::min(to_ - static_cast<float>(index), 1.0f);
    }

private:
    float from_;
    float to_;
    int sourceCount_;
};

} // namespace

void upsample(Source source, Grid<std::uint16_t> target)
{
    for (int x = 0; x < target.width; ++x) {
        const Place across = placeOf(x, target.width, source.width);
        const auto alongRow = [&](int row) {
            const auto point = [&](int offset) { return extendedPoint(source, across.index + offset, row); };
            return catmullRom({point(-1), point(0), point(1), point(2)}, across.fraction);
        };
        // A window of four interpolated source rows slides down the column.
        std::array<int, 4> window{};
        int nextRow = -1;
        for (int y = 0; y < target.height; ++y) {
            const Place down = placeOf(y, target.height, source.height);
            // The window must hold the rows from index - 1 to index + 2. The first target row
            // loads rows -1 to 2; a move from index 0 to 1 then loads row 3 alone.
            for (nextRow = std::max(nextRow, down.index - 1); nextRow <= down.index + 2; ++nextRow)
                window = {window[1], window[2], window[3], alongRow(nextRow)};
            target.at(x, y) = catmullRom(window, down.fraction);
        }
    }
}

void downsample(Source source, Grid<std::uint16_t> target)
{
    const float ratioX = static_cast<float>(source.width) / static_cast<float>(target.width);
    const float ratioY = static_cast<float>(source.height) / static_cast<float>(target.height);
    const float perArea = 1 / (ratioX * ratioY);
    for (int y = 0; y < target.height; ++y) {
        const Cover rows(y, ratioY, source.height);
        for (int x = 0; x < target.width; ++x) {
            const Cover columns(x, ratioX, source.width);
            float sum = 0;
            // The sum drops its fraction after each addition, so the order of these loops affects
            // the result.
            for (int row = rows.first(); row < rows.end(); ++row)
                for (int column = columns.first(); column < columns.end(); ++column)
                    sum = std::trunc(sum + static_cast<float>(source.at(column, row)) * columns.weight(column) *
                                               rows.weight(row));
            target.at(x, y) = saturate<std::uint16_t>(sum * perArea + 0.5f);
        }
    }
}

} // namespace qv::isp

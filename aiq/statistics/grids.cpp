#include "aiq/statistics/grids.h"

#include <algorithm>

namespace qv::aiq {
namespace {

constexpr int kCellsPerReducedCell = 3;
constexpr std::uint32_t kOne = 256;

/// A position between two samples. One that falls on a sample counts as the far end of the interval before it, so
/// that nothing beyond the last sample is read.
struct Tap {
    int index;
    std::uint32_t fraction; ///< toward the next sample, 0..kOne

    explicit Tap(int position)
        : index(position == 0 ? 0 : (position - 1) >> 8), fraction(static_cast<std::uint32_t>(position - (index << 8)))
    {
    }
};

template <typename T>
bool resampleBilinear(Grid<const T> from, Grid<T> to)
{
    if (std::min({from.width, from.height, to.width, to.height}) < 2)
        return false;
    const int stepX = ((from.width - 1) << 8) / (to.width - 1);
    const int stepY = ((from.height - 1) << 8) / (to.height - 1);
    for (int y = 0; y < to.height; ++y) {
        const Tap row(y * stepY);
        for (int x = 0; x < to.width; ++x) {
            const Tap column(x * stepX);
            const auto along = [&](int line) {
                return from.at(column.index, line) * (kOne - column.fraction) +
                       from.at(column.index + 1, line) * column.fraction;
            };
            const std::uint32_t sum = along(row.index) * (kOne - row.fraction) + along(row.index + 1) * row.fraction;
            to.at(x, y) = static_cast<T>((sum + kOne * kOne / 2) >> 16);
        }
    }
    return true;
}

} // namespace

GridSize reducedSizeOf(GridSize size)
{
    return {std::min(size.width / kCellsPerReducedCell, kMaxReducedSize.width),
            std::min(size.height / kCellsPerReducedCell, kMaxReducedSize.height)};
}

bool resample(Grid<const std::uint8_t> from, Grid<std::uint8_t> to)
{
    return resampleBilinear(from, to);
}

bool resample(Grid<const std::uint16_t> from, Grid<std::uint16_t> to)
{
    return resampleBilinear(from, to);
}

} // namespace qv::aiq

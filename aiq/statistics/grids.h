// A frame is measured in cells. These are the views through which the algorithms read them.
#pragma once

#include <qv/aiq.h>

#include <cstdint>
#include <span>

namespace qv::aiq {

/// In cells.
struct GridSize {
    int width = 0;
    int height = 0;

    constexpr std::size_t cellCount() const
    {
        return static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    }
    bool operator==(const GridSize&) const = default;
};

/// A view of width x height values, row by row.
template <typename Cell>
struct Grid {
    std::span<Cell> cells;
    int width = 0;
    int height = 0;

    GridSize size() const { return {width, height}; }
    Cell& at(int x, int y) const { return cells[static_cast<std::size_t>(y * width + x)]; }
    std::span<Cell> row(int y) const
    {
        return cells.subspan(static_cast<std::size_t>(y * width), static_cast<std::size_t>(width));
    }
    Grid<const Cell> readOnly() const { return {cells, width, height}; }
};

/// A grid over the beginning of `storage`, which must be large enough.
template <typename Storage>
auto gridOver(Storage& storage, GridSize size)
{
    const auto cells = std::span(storage).first(size.cellCount());
    return Grid<typename decltype(cells)::element_type>{cells, size.width, size.height};
}

using ColorCell = qv_aiq_color_cell;
using ColorGrid = Grid<const ColorCell>;
using LumaMap = Grid<const std::uint8_t>;

constexpr int greenOf(const ColorCell& cell)
{
    return (cell.gr + cell.gb) / 2;
}

constexpr std::uint8_t lumaOf(const ColorCell& cell)
{
    return static_cast<std::uint8_t>((cell.gr + cell.r + cell.b + cell.gb) >> 2);
}

/// The responses of the two sharpness filters. Its size may differ from the colour grid's.
struct FocusGrid {
    int width = 0;
    int height = 0;
    int blockWidth = 0; ///< pixels of one cell
    int blockHeight = 0;
    std::span<const std::int32_t> responseA;
    std::span<const std::int32_t> responseB;

    GridSize size() const { return {width, height}; }
    Grid<const std::int32_t> gridA() const { return {responseA, width, height}; }
};

/// The coarse grid of the scene analysis has one cell for 3 x 3, up to this size.
inline constexpr GridSize kMaxReducedSize{24, 18};
inline constexpr std::size_t kMaxReducedCells = kMaxReducedSize.cellCount();

GridSize reducedSizeOf(GridSize size);

/// Bilinear, corner to corner. False, and nothing written, when a dimension is below 2.
bool resample(Grid<const std::uint8_t> from, Grid<std::uint8_t> to);
bool resample(Grid<const std::uint16_t> from, Grid<std::uint16_t> to);

} // namespace qv::aiq

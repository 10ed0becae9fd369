/*
 * Turns the source size and the tuning into the list of overlapping areas in which motion is
 * sampled. The constructor counts whole cells, groups them into steps of one area size and appends
 * the areas; centreOf then places an area in the coordinates of the motion model. Without
 * stabilisation the list stays empty.
 */
#include "dvs/measurement_grid.h"

#include <bit>

namespace qv::dvs {
namespace {

constexpr int kMostCells = 512 * 512;

void append(std::vector<Area>& areas, Direction direction, Extent extent)
{
    for (int row = 0; row < extent.rows; ++row) {
        for (int column = 0; column < extent.columns; ++column)
            areas.push_back({direction, column, row});
    }
}

} // namespace

MeasurementGrid::MeasurementGrid(const qv_dvs2_setup& setup, const ResolutionEntry& resolution, const Printer& print)
    : source(setup.source_bq), unitLength(halfDiagonal(source)), cellSize(setup.grid_size),
      gridPerArea(resolution.gridPerArea), waveLength(static_cast<float>(resolution.waveLength))
{
    if (cellSize > 0) {
        cells = {source.width_bq / cellSize, source.height_bq / cellSize};
        // A cell side that is no power of two counts as the next lower one: side 48 with 4 cells
        // per area gives 4 * 32 = 128.
        areaSize = static_cast<float>(gridPerArea) * static_cast<float>(std::bit_floor<unsigned>(cellSize));
    }
    // A stream that is only zoomed may come without a statistics grid.
    if (!stabilises(setup))
        return;

    // The setup and the tuning come unchecked, and each of these sizes divides later.
    print.require(cellSize > 0 && cells.count() <= kMostCells, "impossible grid size");
    print.require(gridPerArea > 0 && waveLength > 0, "the tuning has no area size or no wave length");
    const Extent steps{cells.columns / gridPerArea, cells.rows / gridPerArea};
    print.require(steps.columns >= 2 && steps.rows >= 2, "the source is too small to measure motion in");
    // An area is two steps long in its own direction and one starts at each step but the last, so
    // 10 steps hold 9 areas.
    horizontalAreas = {steps.columns - 1, steps.rows};
    verticalAreas = {steps.columns, steps.rows - 1};
    append(areas, Direction::Horizontal, horizontalAreas);
    append(areas, Direction::Vertical, verticalAreas);
}

Point MeasurementGrid::centreOf(const Area& area) const
{
    // The long side covers two steps, so its middle lies one whole step in.
    const Point inArea = area.direction == Direction::Horizontal ? Point{1, 0.5f} : Point{0.5f, 1};
    return {((area.column + inArea.x) * areaSize - static_cast<float>(source.width_bq / 2)) / unitLength,
            ((area.row + inArea.y) * areaSize - static_cast<float>(source.height_bq / 2)) / unitLength};
}

} // namespace qv::dvs

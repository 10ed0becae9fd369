// The ISP warps through a grid: for a point every 64 columns and 32 rows, the place to sample. The frame lies on a
// canvas with margins of about 3.9 %, so only a transform that keeps it within them can be applied. Points and
// places are positions on that canvas, and the transform is applied to them as they are.
#pragma once

#include "ipf/hdr/state.h"

#include <vector>

namespace qv::hdr {

/// Of the frame's width and height: how far the margins let a corner move.
constexpr double kMarginShare = 0.039;

constexpr std::uint32_t kCellWidth = 64;
constexpr std::uint32_t kLog2CellHeight = 5;
constexpr std::uint32_t kCellHeight = 1 << kLog2CellHeight;

/// What the program's line memory holds: the source rows that one row of cells may read.
constexpr std::uint32_t kFewestSpannedRows = 32;
constexpr std::uint32_t kMostSpannedRows = 48;

/// Entries from one row of a grid's table to the next, and so the most columns that a grid can have.
constexpr std::uint32_t kGridPitch = 128;

struct WarpCanvas {
    explicit WarpCanvas(Geometry image);

    Geometry frame;
    std::uint32_t coveredWidth; ///< the frame, rounded up to pairs of cells
    std::uint32_t coveredHeight;
    std::uint32_t marginX;
    std::uint32_t marginY;

    Geometry padded() const { return rowAligned(coveredWidth + 2 * marginX, coveredHeight + 2 * marginY); }
    std::uint32_t gridColumns() const { return coveredWidth / kCellWidth + 1; }
    std::uint32_t gridRows() const { return coveredHeight / kCellHeight + 1; }
    std::uint32_t tableEntries() const { return gridRows() * kGridPitch; }
};

/// Pixels of the margin that the program must fill on each side.
struct WarpBorders {
    std::uint32_t top;
    std::uint32_t bottom;
    std::uint32_t left;
    std::uint32_t right;
};

struct qv_hdr_warp_grid {
    std::vector<std::int32_t> x; ///< 1/1024 pixel
    std::vector<std::int32_t> y;
    std::uint32_t rowSpan = 0; ///< the most source rows that one row of cells reads
    WarpBorders borders{};
    bool usable = false;
};

qv_hdr_warp_grid buildWarpGrid(const WarpCanvas& canvas, const Transform& transform);

/// How far a corner moves along one axis, and how far the margins let it move that way, as shares of the frame's width
/// or height.
struct CornerShift {
    double moved;
    double allowed;
};

/// The move of the corner that `transform` takes furthest towards the edge of the margins, or beyond it: a grid is
/// usable only where it stays within what is allowed. A corner may move by kMarginShare of the frame either way, less
/// three rows downwards. Infinite where a corner maps to no place, as under the zeros that a failed registration
/// leaves.
CornerShift largestCornerShift(const WarpCanvas& canvas, const Transform& transform);

} // namespace qv::hdr

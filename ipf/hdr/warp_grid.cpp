#include "ipf/hdr/warp_grid.h"

#include "common/numeric.h"

#include <cmath>
#include <limits>

namespace qv::hdr {
namespace {

constexpr std::uint32_t kSubpixels = 1024;

template <typename Coordinate>
struct Point {
    Coordinate x;
    Coordinate y;
};

struct Corners {
    Point<float> topLeft;
    Point<float> topRight;
    Point<float> bottomLeft;
    Point<float> bottomRight;
};

Point<double> project(const Transform& matrix, double x, double y)
{
    const double depth = matrix[6] * x + matrix[7] * y + matrix[8];
    return {(matrix[0] * x + matrix[1] * y + matrix[2]) / depth, (matrix[3] * x + matrix[4] * y + matrix[5]) / depth};
}

/// The corners of the covered area, when its top left lies at (left, top).
Corners projectCorners(const WarpCanvas& canvas, double left, double top, const Transform& transform)
{
    const auto corner = [&transform](double x, double y) {
        const Point<double> exact = project(transform, x, y);
        return Point<float>{static_cast<float>(exact.x), static_cast<float>(exact.y)};
    };
    const double right = left + canvas.coveredWidth;
    const double bottom = top + canvas.coveredHeight;
    return {corner(left, top), corner(right, top), corner(left, bottom), corner(right, bottom)};
}

/// Rows of the margin below the frame that no corner may reach.
constexpr float kRowsKeptBelow = 3;

/// False for NaN corners too, which is what a failed registration leaves.
bool cornersStayInMargins(const WarpCanvas& canvas, const Transform& transform)
{
    const auto reachX = static_cast<float>(canvas.frame.width * kMarginShare);
    const auto reachY = static_cast<float>(canvas.frame.height * kMarginShare);
    const auto width = static_cast<float>(canvas.coveredWidth);
    const auto height = static_cast<float>(canvas.coveredHeight);
    const auto inBox = [](Point<float> corner, Point<float> low, Point<float> high) {
        return corner.x >= low.x && corner.x <= high.x && corner.y >= low.y && corner.y <= high.y;
    };
    const float rightmost = width + 2 * reachX;
    const float lowest = height + 2 * reachY - kRowsKeptBelow;
    const Corners corners = projectCorners(canvas, reachX, reachY, transform);
    return inBox(corners.topLeft, {0, 0}, {2 * reachX, 2 * reachY}) &&
           inBox(corners.topRight, {width, 0}, {rightmost, 2 * reachY}) &&
           inBox(corners.bottomLeft, {0, height}, {2 * reachX, lowest}) &&
           inBox(corners.bottomRight, {width, height}, {rightmost, lowest});
}

WarpBorders bordersFor(const WarpCanvas& canvas, const Transform& transform)
{
    constexpr std::uint32_t kRestingBorder = 10;
    const auto covering = [](std::int64_t overshoot) {
        constexpr int kFilterReach = 12;
        return saturate<std::uint32_t>(std::max<std::int64_t>(overshoot, 2) + kFilterReach) & ~1U;
    };
    const auto before = [&](std::int64_t edge, float reached) {
        return reached < static_cast<float>(edge) ? covering(edge - saturate<std::int32_t>(reached)) : kRestingBorder;
    };
    const auto beyond = [&](std::int64_t edge, float reached) {
        return reached > static_cast<float>(edge) ? covering(saturate<std::int32_t>(reached) - edge) : kRestingBorder;
    };
    const Corners corners = projectCorners(canvas, canvas.marginX, canvas.marginY, transform);
    return {before(canvas.marginY, std::min(corners.topLeft.y, corners.topRight.y)),
            beyond(canvas.marginY + canvas.coveredHeight, std::max(corners.bottomLeft.y, corners.bottomRight.y)),
            before(canvas.marginX, std::min(corners.topLeft.x, corners.bottomLeft.x)),
            beyond(canvas.marginX + canvas.coveredWidth, std::max(corners.topRight.x, corners.bottomRight.x))};
}

void fillTables(const WarpCanvas& canvas, const Transform& transform, qv_hdr_warp_grid& grid)
{
    for (std::uint32_t row = 0; row < canvas.gridRows(); ++row) {
        for (std::uint32_t column = 0; column < canvas.gridColumns(); ++column) {
            const Point<double> place =
                project(transform, canvas.marginX + column * kCellWidth, canvas.marginY + row * kCellHeight);
            grid.x[row * kGridPitch + column] = saturate<std::int32_t>(std::round(place.x * kSubpixels));
            grid.y[row * kGridPitch + column] = saturate<std::int32_t>(std::round(place.y * kSubpixels));
        }
    }
}

std::uint32_t rowSpanOf(const WarpCanvas& canvas, const qv_hdr_warp_grid& grid)
{
    constexpr std::uint32_t kFilterRows = 2;

    // Unsigned: a cell that reaches above the canvas, or is upside down, counts as enormous.
    const auto at = [&grid](std::uint32_t row, std::uint32_t column) {
        return static_cast<std::uint32_t>(grid.y[row * kGridPitch + column]);
    };
    std::uint32_t tallestCell = 0;
    for (std::uint32_t row = 1; row < canvas.gridRows(); ++row) {
        for (std::uint32_t column = 1; column < canvas.gridColumns(); ++column) {
            const std::uint32_t top = std::min(at(row - 1, column - 1), at(row - 1, column));
            const std::uint32_t bottom = std::max(at(row, column - 1), at(row, column));
            tallestCell = std::max(tallestCell, bottom - top);
        }
    }
    return tallestCell / kSubpixels + (tallestCell % kSubpixels != 0) + kFilterRows;
}

} // namespace

WarpCanvas::WarpCanvas(Geometry image)
    : frame(image), coveredWidth(roundUp(image.width, 2 * kCellWidth)),
      coveredHeight(roundUp(image.height, 2 * kCellHeight)),
      marginX(roundUp(static_cast<std::uint32_t>(kMarginShare * image.width), kCellWidth)),
      marginY(roundUp(static_cast<std::uint32_t>(kMarginShare * image.height), kCellHeight))
{
}

CornerShift largestCornerShift(const WarpCanvas& canvas, const Transform& transform)
{
    const double reachX = canvas.frame.width * kMarginShare;
    const double reachY = canvas.frame.height * kMarginShare;
    const Corners corners = projectCorners(canvas, reachX, reachY, transform);
    const Corners resting = projectCorners(canvas, reachX, reachY, kIdentity);
    CornerShift largest = {0, kMarginShare};
    const auto note = [&](double move, double side, bool isBelow) {
        const double allowed = (isBelow && move > 0 ? (reachY - kRowsKeptBelow) / reachY : 1) * kMarginShare;
        const double moved = std::isnan(move) ? std::numeric_limits<double>::infinity() : std::abs(move) / side;
        if (moved / allowed > largest.moved / largest.allowed)
            largest = {moved, allowed};
    };
    const auto noteCorner = [&](Point<float> corner, Point<float> rest, bool isBottom) {
        note(corner.x - rest.x, canvas.frame.width, false);
        note(corner.y - rest.y, canvas.frame.height, isBottom);
    };
    noteCorner(corners.topLeft, resting.topLeft, false);
    noteCorner(corners.topRight, resting.topRight, false);
    noteCorner(corners.bottomLeft, resting.bottomLeft, true);
    noteCorner(corners.bottomRight, resting.bottomRight, true);
    return largest;
}

qv_hdr_warp_grid buildWarpGrid(const WarpCanvas& canvas, const Transform& transform)
{
    qv_hdr_warp_grid grid;
    grid.x.resize(canvas.tableEntries());
    grid.y.resize(canvas.tableEntries());
    // A wider grid would spill each row's entries into the next row's.
    if (canvas.gridColumns() > kGridPitch || !cornersStayInMargins(canvas, transform))
        return grid;
    grid.borders = bordersFor(canvas, transform);
    fillTables(canvas, transform, grid);
    grid.rowSpan = rowSpanOf(canvas, grid);
    grid.usable = grid.rowSpan >= kFewestSpannedRows && grid.rowSpan <= kMostSpannedRows;
    return grid;
}

} // namespace qv::hdr

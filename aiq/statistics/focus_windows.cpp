/*
 * Gathers sharpness, luma and saturation from the focus and colour grids into a small set of
 * overlapping windows. An unusable layout gives windows of zeros; otherwise the layout is clipped
 * to the focus grid and each cell inside is sampled once, then counted into its own window and up
 * to three before it. The mean saturation is only a sum until the last loop divides it.
 */
#include "aiq/statistics/focus_windows.h"

#include "common/numeric.h"

#include <algorithm>

namespace qv::aiq {
namespace {

/// Sharpness is reported as if every window had this many pixels.
constexpr float kReferencePixels = 24576;

struct CellSample {
    std::int32_t sharpnessA;
    std::int32_t sharpnessB;
    std::int32_t responseA;
    std::int32_t luma;
    std::int32_t saturation;
};

void accumulate(std::int32_t& sum, std::int32_t value)
{
    // Added in 64 bits, so the sum is clamped to the 32-bit range instead of overflowing.
    sum = saturate<std::int32_t>(std::int64_t{sum} + value);
}

/// Leaves the sum of the saturation in meanSaturation.
void count(FocusWindow& window, const CellSample& cell)
{
    accumulate(window.sharpnessA, cell.sharpnessA);
    accumulate(window.sharpnessB, cell.sharpnessB);
    window.lumaSum += cell.luma;
    window.meanSaturation += cell.saturation;
    // The strict comparison keeps the first of equal cells, and the luma beside the maximum comes
    // from that same cell. With no saturation above 0, both stay 0.
    if (cell.saturation > window.maxSaturation) {
        window.maxSaturation = cell.saturation;
        window.lumaAtMaxSaturation = cell.luma;
    }
    if (cell.luma > window.maxLuma) {
        window.maxLuma = cell.luma;
        window.saturationAtMaxLuma = cell.saturation;
        window.responseAtMaxLuma = cell.responseA;
    }
}

/// The index on an axis of `to` cells that shows the same part of the frame as `index` on one of `from`.
int matchingIndex(int index, int from, int to)
{
    // Index 10 of 64 cells maps to 10 * 16 / 64, or 2, on an axis of 16.
    return from == to ? index : static_cast<int>(std::int64_t{index} * to / from);
}

CellSample sampleCell(const FocusGrid& focus, const ColorGrid& color, int x, int y, float scale)
{
    const auto index = static_cast<std::size_t>(y * focus.width + x);
    const ColorCell& cell =
        color.at(matchingIndex(x, focus.width, color.width), matchingIndex(y, focus.height, color.height));
    return {saturate<std::int32_t>(static_cast<float>(focus.responseA[index]) * scale),
            saturate<std::int32_t>(static_cast<float>(focus.responseB[index]) * scale), focus.responseA[index],
            lumaOf(cell), cell.saturation};
}

bool isUsable(const FocusWindowLayout& layout)
{
    // The positive sizes also protect the later divisions by cellsAcross, cellsDown and
    // windowCells.
    return std::min(layout.firstColumn, layout.firstRow) >= 0 &&
           std::min({layout.cellsAcross, layout.cellsDown, layout.windowsAcross, layout.windowsDown,
                     layout.overlapFactor, layout.windowCount, layout.windowsPerRow}) > 0;
}

/// How many of the cells that the windows span along one axis lie inside the grid.
int cellsInside(int first, int cellsPerWindow, int windows, int gridCells)
{
    // Negative when the layout starts beyond the grid, in which case the loops do not run.
    return static_cast<int>(std::min<std::int64_t>(std::int64_t{cellsPerWindow} * windows, gridCells - first));
}

} // namespace

FocusWindows measureFocusWindows(const FocusGrid& focus, const ColorGrid& color, const FocusWindowLayout& layout)
{
    FocusWindows windows{};
    if (!isUsable(layout))
        return windows;

    const double windowCells = static_cast<double>(layout.cellsAcross) * layout.cellsDown * layout.overlapFactor;
    const auto windowPixels = static_cast<float>(windowCells * focus.blockWidth * focus.blockHeight);
    // A window of 12288 pixels has its responses doubled. Blocks without a size give a scale of 0,
    // and so a sharpness of 0.
    const float scale = windowPixels > 0 ? kReferencePixels / windowPixels : 0;
    const int lastWindow = std::min(layout.windowCount, kMaxFocusWindows) - 1;
    const int perRow = std::min(layout.windowsPerRow, kMaxFocusWindows);
    const int rows = cellsInside(layout.firstRow, layout.cellsDown, layout.windowsDown, focus.height);
    const int columns = cellsInside(layout.firstColumn, layout.cellsAcross, layout.windowsAcross, focus.width);

    for (int y = 0; y < rows; ++y) {
        const int rowStart = y / layout.cellsDown * perRow;
        for (int x = 0; x < columns; ++x) {
            const CellSample cell = sampleCell(focus, color, layout.firstColumn + x, layout.firstRow + y, scale);
            const int column = x / layout.cellsAcross;
            // Columns past the end of a row fold into its last window, and rows past the window
            // count fold into the last window of all. These limits also keep the index inside the
            // array.
            const int window = std::min(rowStart + std::min(column, perRow - 1), lastWindow);
            // The overlap tapers off toward both sides of the layout.
            const int reach = std::min({layout.extendedOverlap ? 3 : 1, column, layout.windowsAcross - 1 - column});
            // With seven columns and the extended overlap the reach runs 0, 1, 2, 3, 2, 1, 0;
            // otherwise it is 0 at both ends and 1 between.
            for (int step = 0; step <= reach; ++step)
                count(windows[static_cast<std::size_t>(std::max(window - step, 0))], cell);
        }
    }
    for (FocusWindow& window : windows)
        window.meanSaturation = static_cast<std::int32_t>(window.meanSaturation / windowCells);
    return windows;
}

} // namespace qv::aiq

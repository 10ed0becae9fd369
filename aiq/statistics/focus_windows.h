// Sums of sharpness, luma and saturation over the small grid of windows that auto focus follows.
//
// Windows overlap: a column of cells also counts into the window to its left, or into the three to its left.
#pragma once

#include "aiq/statistics/grids.h"

#include <array>
#include <cstdint>

namespace qv::aiq {

inline constexpr int kMaxFocusWindows = 15;

/// Where the windows lie on the focus grid. Cells that it places outside the grid count for nothing.
struct FocusWindowLayout {
    int firstColumn = 0;
    int firstRow = 0;
    int cellsAcross = 0; ///< of one column of windows
    int cellsDown = 0;
    int windowsAcross = 0; ///< columns laid on the grid; those beyond windowsPerRow fold into the last window
    int windowsDown = 0;
    int overlapFactor = 0; ///< columns that one window spans
    int windowCount = 0;
    int windowsPerRow = 0;
    bool extendedOverlap = false; ///< count into three windows to the left instead of one

    bool operator==(const FocusWindowLayout&) const = default;
};

struct FocusWindow {
    std::int32_t sharpnessA = 0; ///< sum of the filter's responses, normalised by the window's pixels
    std::int32_t sharpnessB = 0;
    std::int32_t lumaSum = 0;
    std::int32_t meanSaturation = 0;
    std::int32_t maxSaturation = 0;
    std::int32_t lumaAtMaxSaturation = 0;
    std::int32_t maxLuma = 0;
    std::int32_t saturationAtMaxLuma = 0;
    std::int32_t responseAtMaxLuma = 0; ///< of filter A, not normalised
};

using FocusWindows = std::array<FocusWindow, kMaxFocusWindows>;

FocusWindows measureFocusWindows(const FocusGrid& focus, const ColorGrid& color, const FocusWindowLayout& layout);

} // namespace qv::aiq

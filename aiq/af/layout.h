// The focus region is divided into a few windows, row by row, and each follows a focus curve of its own. Most
// decisions are votes among them, so this also holds the shares of the window count that make a quorum.
#pragma once

#include "aiq/af/quantities.h"

namespace qv::aiq::af {

struct Layout {
    /// Their product lies from 1 to kMaxFocusWindows.
    Layout(int columnCount, int rowCount);

    int columns;
    int rows;
    int count;

    // Shares of the count, each at least 1: a share of 0 would let any one window carry a vote, and a layout of
    // fewer than four windows would never come to rest.
    int quarter;
    int third;
    int half;
    int twoThirds;
    int threeQuarters;

    // In a small layout several of these are the same window.
    int centre;
    int up;
    int left;
    int right;
    int down;

    WindowSet cross; ///< the centre and its four neighbours
    WindowSet corners;
    int bottomRowStart; ///< `count` in a layout too small for corners

    std::array<int, 3> centreRow() const { return {centre, left, right}; }
    std::array<int, 4> neighbours() const { return {up, left, right, down}; }
};

} // namespace qv::aiq::af

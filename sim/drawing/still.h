// A colour picture as the bytes of a still, in the layouts that red-eye correction takes (BT.601, full range).
#pragma once

#include "sim/support/picture.h"

#include <array>

namespace sim {

struct Still {
    /// The values are the product's layout codes.
    enum Layout { Nv12 = 0, I420 = 1, Rgbx = 4 };

    Layout layout;
    int width;
    int height;
    int stride; ///< bytes
    std::vector<std::uint8_t> bytes;

    /// `padding` bytes follow each row. They, and the fourth bytes of Rgbx, hold a pattern. 4:2:0 needs even sides.
    Still(const Picture& picture, Layout pixelLayout, int padding = 0);

    /// Where a pixel's R, G, B or Y, Cb, Cr lie in `bytes`.
    std::array<int, 3> offsetsOf(int x, int y) const;

    std::array<float, 3> rgb(int x, int y) const;
    float luma(int x, int y) const;

    /// Takes over the pixels of a still of the same layout, with its top left at (left, top).
    void paste(const Still& patch, int left, int top);
};

} // namespace sim

// The picture that leaves the ISP.
#pragma once

#include "sim/support/picture.h"

namespace sim {

/// Full-range BT.601, as in JPEG. Both sides are even, and the rows have no padding.
struct Nv12 {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> bytes; ///< luma, then a Cb, Cr pair for each 2 x 2 pixels

    Nv12() = default;
    Nv12(int columns, int rows) : width(columns), height(rows), bytes(static_cast<std::size_t>(columns) * rows * 3 / 2)
    {
    }

    std::uint8_t luma(int x, int y) const { return bytes[y * width + x]; }
    std::uint8_t cb(int x, int y) const { return bytes[chromaOffset(x, y)]; }
    std::uint8_t cr(int x, int y) const { return bytes[chromaOffset(x, y) + 1]; }
    int chromaOffset(int x, int y) const { return (height + y / 2) * width + x / 2 * 2; }

    /// From and to a buffer with `stride` bytes a row in both planes.
    static Nv12 copyFrom(const std::uint8_t* buffer, int width, int height, int stride);
    void copyTo(std::uint8_t* buffer, int stride) const;
};

/// In sRGB.
Picture toPicture(const Nv12& image);

/// An sRGB picture with even sides as the ISP gives it out: each pixel's luma, and the mean chroma of each 2 x 2
/// block, in the one range of frames (`QV_FRAME_LUMA_BLACK` and the rest).
Nv12 toNv12(const Picture& srgb);

/// The picture with its last column and row repeated where a side is odd, as a still needs.
Picture evenSided(const Picture& picture);

} // namespace sim

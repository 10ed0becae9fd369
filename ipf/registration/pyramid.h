// The luma pyramids that the ISP builds and registration reads.
#pragma once

#include "ipf/hdr/geometry.h"

#include <cstddef>

namespace qv::hdr {

/// Columns and rows from the top-left pixel. Pixel centres lie at whole numbers.
struct Pixel {
    int x;
    int y;

    bool operator==(const Pixel&) const = default;
};

struct LevelSize {
    int width;
    int height;
};

struct LevelImage {
    const std::uint8_t* data;
    std::ptrdiff_t stride;
    LevelSize size;

    const std::uint8_t* at(Pixel pixel) const { return data + pixel.y * stride + pixel.x; }
};

/// All levels in one buffer, with one stride. Level k measures (width >> k, height >> k). Level 1 lies below level 0;
/// level 2 beside level 1, from that level's width rounded up to 32; each further one below the last.
struct Pyramid {
    const std::uint8_t* data;
    Geometry geometry; ///< of level 0
    int levelCount;

    LevelImage level(int index) const
    {
        const std::uint8_t* first = data;
        for (int finer = 0; finer < index; ++finer) {
            first +=
                finer == 1 ? roundUp(geometry.width >> 1, kRowAlignment) : geometry.stride * (geometry.height >> finer);
        }
        return {first,
                static_cast<std::ptrdiff_t>(geometry.stride),
                {static_cast<int>(geometry.width >> index), static_cast<int>(geometry.height >> index)}};
    }
};

} // namespace qv::hdr

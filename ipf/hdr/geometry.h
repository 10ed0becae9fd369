// The sizes that the HDR stages derive from the size of the frames.
#pragma once

#include <qv/frame.h>

#include <algorithm>
#include <bit>
#include <cstdint>

namespace qv::hdr {

constexpr int kFrameCount = 3;
constexpr int kReferenceFrame = 1;
constexpr int kPyramidCount = 4; ///< one for each frame, and the reference again with its tones matched to frame 2
constexpr int kMostPyramidLevels = 6;

/// Up to here, every buffer size fits 32 bits.
constexpr int kLongestSide = 16384;

/// Rows in the ISP's own buffers are multiples of this many bytes.
constexpr std::uint32_t kRowAlignment = 32;

constexpr std::uint32_t divideUp(std::uint32_t value, std::uint32_t divisor)
{
    return (value + divisor - 1) / divisor;
}

constexpr std::uint32_t roundUp(std::uint32_t value, std::uint32_t multiple)
{
    return divideUp(value, multiple) * multiple;
}

/// A 4:2:0 image: `height` rows of luma, then half as many of chroma.
struct Geometry {
    std::uint32_t width;
    std::uint32_t height;
    std::uint32_t stride;

    constexpr std::uint32_t lumaBytes() const { return stride * height; }
    constexpr std::uint32_t bytes() const { return lumaBytes() * 3 / 2; }
};

constexpr Geometry packed(std::uint32_t width, std::uint32_t height)
{
    return {width, height, width};
}

constexpr Geometry rowAligned(std::uint32_t width, std::uint32_t height)
{
    return {width, height, roundUp(width, kRowAlignment)};
}

constexpr Geometry geometryOf(const qv_frame_descr& frame)
{
    return {static_cast<std::uint32_t>(frame.width), static_cast<std::uint32_t>(frame.height),
            static_cast<std::uint32_t>(frame.stride)};
}

/// How often the longer side must be halved to reach 64 pixels: 0 or less for a frame that is too small to register.
constexpr int pyramidLevelCount(Geometry frame)
{
    constexpr int kLog2CoarsestSide = 6;
    const auto log2Side = static_cast<int>(std::bit_width(std::max(frame.width, frame.height) - 1));
    // The program's block has room for six levels; the words of a seventh would fall on those of the next field.
    return std::min(log2Side - kLog2CoarsestSide, kMostPyramidLevels);
}

/// A pyramid's buffer: level 0 takes the place of the luma plane, and the coarser levels share that of the chroma.
constexpr Geometry pyramidGeometry(Geometry frame)
{
    return rowAligned(frame.width, frame.height);
}

/// Fusion works on whole tiles of this size.
constexpr std::uint32_t kFusionTileWidth = 256;
constexpr std::uint32_t kFusionTileHeight = 16;

/// The fused image that post-processing measures: a quarter of the tiled area each way, padding included.
constexpr Geometry quarterGeometry(Geometry frame)
{
    return packed(roundUp(frame.width, kFusionTileWidth) / 4, roundUp(frame.height, kFusionTileHeight) / 4);
}

} // namespace qv::hdr

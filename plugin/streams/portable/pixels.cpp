/*
 * Rearranges YUV frames by picking bytes at fixed steps, with no arithmetic on the samples. Each
 * converter walks the rows, finds them through rowAt and derives the position of the chroma from
 * the luma stride and the height. The caller must therefore provide planes that follow each other
 * without a gap.
 */
#include "plugin/streams/portable/pixels.h"

#include <cstddef>
#include <cstring>

namespace qv::plugin {
namespace {

template <typename Byte>
Byte* rowAt(Byte* plane, int stride, int row)
{
    // Widening the stride first keeps the product from overflowing int in a large frame.
    return plane + std::ptrdiff_t{stride} * row;
}

template <typename Byte>
struct I420Chroma {
    I420Chroma(Byte* frame, int lumaStride, int height)
        : u(rowAt(frame, lumaStride, height)), v(u + (u - frame) / 4), stride(lumaStride / 2)
    {
    }

    Byte* u;
    Byte* v;
    int stride;
};

/// Copies every `Step`th byte.
template <int Step>
void gather(std::uint8_t* __restrict destination, const std::uint8_t* __restrict source, int count)
{
    for (std::ptrdiff_t i = 0; i < count; ++i)
        destination[i] = source[i * Step];
}

} // namespace

void ConvertYuy2ToNv12(std::uint8_t* destination, int destinationStride, const std::uint8_t* source, int sourceStride,
                       int width, int height)
{
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* packed = rowAt(source, sourceStride, y);
        gather<2>(rowAt(destination, destinationStride, y), packed, width);
        // The odd bytes of a packed row already alternate U and V as NV12 wants them, so one pass
        // from byte 1 fills the row. Testing for even rows includes the last row of an odd height.
        // A width of 5 gives 4 chroma bytes.
        if (y % 2 == 0)
            gather<2>(rowAt(destination, destinationStride, height + y / 2), packed + 1, width & ~1);
    }
}

void ConvertYuy2ToI420(std::uint8_t* destination, int destinationStride, const std::uint8_t* source, int sourceStride,
                       int width, int height)
{
    const I420Chroma chroma(destination, destinationStride, height);
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* packed = rowAt(source, sourceStride, y);
        gather<2>(rowAt(destination, destinationStride, y), packed, width);
        if (y % 2 == 0 && width >= 2) {
            // A packed group is Y, U, Y, V, so each chroma channel recurs every 4 bytes, from byte
            // 1 and from byte 3.
            gather<4>(rowAt(chroma.u, chroma.stride, y / 2), packed + 1, width / 2);
            gather<4>(rowAt(chroma.v, chroma.stride, y / 2), packed + 3, width / 2);
        }
    }
}

void ConvertI420ToYuy2(std::uint8_t* destination, int destinationStride, const std::uint8_t* source, int sourceStride,
                       int width, int height)
{
    const I420Chroma chroma(source, sourceStride, height);
    for (int y = 0; y < (height & ~1); ++y) {
        std::uint8_t* __restrict packed = rowAt(destination, destinationStride, y);
        const std::uint8_t* luma = rowAt(source, sourceStride, y);
        const std::uint8_t* u = rowAt(chroma.u, chroma.stride, y / 2);
        const std::uint8_t* v = rowAt(chroma.v, chroma.stride, y / 2);
        // Each step writes two pixels as 4 bytes. A width of 5 makes 2 steps and so fills 4
        // pixels.
        for (std::ptrdiff_t pair = 0; pair < width / 2; ++pair) {
            packed[4 * pair] = luma[2 * pair];
            packed[4 * pair + 1] = u[pair];
            packed[4 * pair + 2] = luma[2 * pair + 1];
            packed[4 * pair + 3] = v[pair];
        }
    }
}

void copyRows(std::uint8_t* destination, int destinationStride, const std::uint8_t* source, int sourceStride,
              int rowBytes, int rows)
{
    // The test of rowBytes keeps a negative count from becoming a huge size in memcpy. Only
    // rowBytes of each row are written, so padding in the destination keeps its content.
    for (int y = 0; y < rows && rowBytes > 0; ++y)
        std::memcpy(rowAt(destination, destinationStride, y), rowAt(source, sourceStride, y), rowBytes);
}

} // namespace qv::plugin

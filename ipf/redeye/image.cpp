/*
 * Turns frame descriptors into pixel views and reads, writes and copies through them for packed
 * RGB and 4:2:0 alike. A descriptor is checked by extentOf() before an Image is built on it, since
 * the constructor derives its plane pointers without checking. Image borrows its pixels, while
 * Cutout owns a packed buffer and hands out views of it. Points are in the still's coordinates, so
 * a view of a part takes the same points as the whole.
 */
#include "ipf/redeye/image.h"

#include <cstring>
#include <limits>

namespace qv::redeye {
namespace {

/// Keeps all arithmetic on coordinates far from overflow.
constexpr int kLongestSide = 1 << 20;

int rowBytesOf(const qv_frame_descr& frame)
{
    // In 4:2:0 this is a row of luma, one byte a pixel.
    return frame.layout == QV_FRAME_PACKED32 ? frame.width * 4 : frame.width;
}

/// The last row need not be padded.
std::int64_t spannedBytes(const qv_frame_descr& frame)
{
    // Held in 64 bits so that the products below cannot overflow. A packed 4 x 4 I420 frame spans
    // 4 * 4 + 2 * 3 + 2 = 24 bytes: the Cb and Cr rows together number as many as the luma rows,
    // at half the stride.
    const std::int64_t stride = strideOf(frame);
    switch (frame.layout) {
    case QV_FRAME_NV12:
        return stride * (frame.height * 3 / 2 - 1) + frame.width;
    case QV_FRAME_I420:
        return stride * frame.height + stride / 2 * (frame.height - 1) + frame.width / 2;
    default:
        return stride * (frame.height - 1) + rowBytesOf(frame);
    }
}

} // namespace

int strideOf(const qv_frame_descr& frame)
{
    return frame.stride == 0 ? rowBytesOf(frame) : frame.stride;
}

std::optional<std::uint32_t> extentOf(const qv_frame_descr& frame)
{
    // The sides are limited first, because the size computed further down relies on it.
    if (!frame.data || std::min(frame.width, frame.height) < 1 || std::max(frame.width, frame.height) > kLongestSide)
        return std::nullopt;
    const bool subsampled = frame.layout == QV_FRAME_NV12 || frame.layout == QV_FRAME_I420;
    const bool wholePixels =
        subsampled ? frame.width % 2 == 0 && frame.height % 2 == 0 : frame.layout == QV_FRAME_PACKED32;
    // A negative stride is refused here as well.
    if (!wholePixels || strideOf(frame) < rowBytesOf(frame))
        return std::nullopt;
    const std::int64_t bytes = spannedBytes(frame);
    // 32768 x 16384 pixels of PACKED32 take 2^31 bytes, one more than the limit.
    if (bytes > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return static_cast<std::uint32_t>(bytes);
}

qv_frame_descr packedFrame(int width, int height, int layout)
{
    // `data` stays null; the caller allocates `size` bytes and sets it. The sides are not checked
    // here.
    qv_frame_descr frame = {.width = width, .height = height, .layout = layout};
    frame.stride = rowBytesOf(frame);
    frame.size = static_cast<std::uint32_t>(spannedBytes(frame));
    return frame;
}

Image::Image(const qv_frame_descr& frame, Point origin)
    : bounds_{origin.x, origin.y, frame.width, frame.height}, layout_(frame.layout),
      data_(static_cast<std::uint8_t*>(frame.data)), stride_(strideOf(frame))
{
    if (!isSubsampled())
        return;
    // NV12 alternates Cb and Cr bytes in one plane; I420 has a Cb plane, then a Cr plane, each
    // with half the stride. In a packed 4 x 4 frame Cb starts at byte 16 in both, Cr at 17 in NV12
    // and at 20 in I420.
    const bool interleaved = layout_ == QV_FRAME_NV12;
    chromaStride_ = interleaved ? stride_ : stride_ / 2;
    chromaStep_ = interleaved ? 2 : 1;
    cb_ = data_ + stride_ * frame.height;
    cr_ = cb_ + (interleaved ? 1 : chromaStride_ * (frame.height / 2));
}

Rect Image::window(int width, int height, Point centre) const
{
    // In an image of columns 0 to 99, a window 8 wide around column 1 covers 0 to 7, while around
    // column 98 it is cut to 94 to 99.
    const Rect wanted = {std::max(centre.x - width / 2, bounds_.x), std::max(centre.y - height / 2, bounds_.y), width,
                         height};
    return wanted.clippedTo(bounds_);
}

ColourBox Image::colourRange(const Rect& area) const
{
    // Starts inside out so that the first pixel sets both bounds. For an empty area it stays so,
    // and such a box contains no colour.
    ColourBox range = {.min = {255, 255, 255}, .max = {0, 0, 0}};
    area.forEachPixel([&](Point p) {
        const YCbCr c = ycbcr(p);
        range.min = {std::min(range.min.y, c.y), std::min(range.min.cb, c.cb), std::min(range.min.cr, c.cr)};
        range.max = {std::max(range.max.y, c.y), std::max(range.max.cb, c.cb), std::max(range.max.cr, c.cr)};
    });
    return range;
}

void Image::setRgb(Point p, Rgb colour)
{
    std::uint8_t* const bytes = pixel(p);
    if (isSubsampled()) {
        const YCbCr converted = toYCbCrRounded(colour); // truncating would tint what is written again and again
        *bytes = static_cast<std::uint8_t>(converted.y);
        cb_[chromaOffset(p)] = static_cast<std::uint8_t>(converted.cb);
        cr_[chromaOffset(p)] = static_cast<std::uint8_t>(converted.cr);
    } else {
        // The fourth byte of the pixel keeps its value. Levels are not clamped here, so they must
        // already be 0 to 255.
        bytes[0] = static_cast<std::uint8_t>(colour.r);
        bytes[1] = static_cast<std::uint8_t>(colour.g);
        bytes[2] = static_cast<std::uint8_t>(colour.b);
    }
}

void Image::setBlock(Point corner, const std::array<Rgb, 4>& colours)
{
    // Averaged over the block, because setting the pixels one by one would leave the chroma of the
    // last. `corner` must be the block's top left pixel.
    int cbSum = 0;
    int crSum = 0;
    for (std::size_t index = 0; index < kBlock.size(); ++index) {
        const YCbCr converted = toYCbCrRounded(colours[index]);
        *pixel(corner + kBlock[index]) = static_cast<std::uint8_t>(converted.y);
        cbSum += converted.cb;
        crSum += converted.cr;
    }
    // Adding 2 rounds to nearest: a sum of 402 gives 101, not 100.
    cb_[chromaOffset(corner)] = static_cast<std::uint8_t>((cbSum + 2) / 4);
    cr_[chromaOffset(corner)] = static_cast<std::uint8_t>((crSum + 2) / 4);
}

void Image::copyFrom(const Image& source, const Rect& area)
{
    // Goes row by row because the two images may differ in stride and origin.
    for (int y = area.y; y <= area.bottom(); ++y)
        std::memcpy(pixel({area.x, y}), source.pixel({area.x, y}), area.width * bytesPerPixel());
    if (!isSubsampled())
        return;
    // One visit per block. Each image computes its own offset, so NV12 and I420 can be copied into
    // each other.
    for (int y = area.y; y <= area.bottom(); y += 2) {
        for (int x = area.x; x <= area.right(); x += 2) {
            cb_[chromaOffset({x, y})] = source.cb_[source.chromaOffset({x, y})];
            cr_[chromaOffset({x, y})] = source.cr_[source.chromaOffset({x, y})];
        }
    }
}

Cutout::Cutout(const Image& source, const Rect& area)
    : area_(area), layout_(source.layout()), bytes_(packedFrame(area.width, area.height, layout_).size)
{
    // Needs `bytes_` allocated already, which the order of the members ensures.
    image().copyFrom(source, area);
}

qv_frame_descr Cutout::frame()
{
    // Described afresh on each call, so the pointer is that of this object's own buffer. A view
    // made from it must not outlive the cutout.
    qv_frame_descr described = packedFrame(area_.width, area_.height, layout_);
    described.data = bytes_.data();
    return described;
}

} // namespace qv::redeye

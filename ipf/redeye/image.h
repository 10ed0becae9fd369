// Pixel access that hides the layout, so that one algorithm serves packed RGB and 4:2:0 images.
#pragma once

#include "ipf/redeye/colour.h"
#include "ipf/redeye/geometry.h"

#include <qv/frame.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace qv::redeye {

/// The bytes from one row to the next. A descriptor's stride of 0 means packed rows.
int strideOf(const qv_frame_descr& frame);

/// The bytes that a frame's pixels span. Nothing for a frame that Image cannot show:
/// one without pixels, with rows that overlap, in 4:2:0 with an odd side, or in another layout than NV12, I420 and
/// PACKED32.
std::optional<std::uint32_t> extentOf(const qv_frame_descr& frame);

/// Describes packed rows, with no data yet.
qv_frame_descr packedFrame(int width, int height, int layout);

/// A view of pixels that it does not own. Every point passed to it must lie within bounds().
class Image {
public:
    /// `frame` has an extent. `origin`, which is even, is where its first pixel lies in the still.
    explicit Image(const qv_frame_descr& frame, Point origin = {});

    const Rect& bounds() const { return bounds_; }
    int layout() const { return layout_; }
    bool contains(Point p) const { return bounds_.contains(p); }

    /// The four pixels of each 2 x 2 block share their chroma.
    bool isSubsampled() const { return layout_ != QV_FRAME_PACKED32; }

    /// A rectangle around `centre`. It is pushed in at the left and top of the image, and cut at the right and bottom.
    Rect window(int width, int height, Point centre) const;

    YCbCr ycbcr(Point p) const
    {
        if (!isSubsampled())
            return toYCbCr(packedRgb(p));
        const std::ptrdiff_t chroma = chromaOffset(p);
        return {*pixel(p), cb_[chroma], cr_[chroma]};
    }

    Rgb rgb(Point p) const { return isSubsampled() ? toRgb(ycbcr(p)) : packedRgb(p); }

    /// The least and the greatest level of each channel.
    ColourBox colourRange(const Rect& area) const;

    /// In a subsampled image this sets the chroma of the pixel's whole block.
    void setRgb(Point p, Rgb colour);

    /// Subsampled images: sets a block's pixels, in the order of kBlock, and gives them their mean chroma.
    void setBlock(Point corner, const std::array<Rgb, 4>& colours);
    static constexpr std::array<Point, 4> kBlock = {{{0, 0}, {1, 0}, {0, 1}, {1, 1}}};

    /// Both images are packed RGB, or both are subsampled and `area` is whole blocks.
    void copyFrom(const Image& source, const Rect& area);

private:
    int bytesPerPixel() const { return isSubsampled() ? 1 : 4; }

    std::uint8_t* pixel(Point p) const
    {
        return data_ + (p.y - bounds_.y) * stride_ + (p.x - bounds_.x) * bytesPerPixel();
    }

    std::ptrdiff_t chromaOffset(Point p) const
    {
        return ((p.y - bounds_.y) >> 1) * chromaStride_ + ((p.x - bounds_.x) >> 1) * chromaStep_;
    }

    Rgb packedRgb(Point p) const
    {
        const std::uint8_t* const bytes = pixel(p);
        return {bytes[0], bytes[1], bytes[2]};
    }

    Rect bounds_;
    int layout_;
    std::uint8_t* data_;
    std::ptrdiff_t stride_;
    std::uint8_t* cb_ = nullptr;
    std::uint8_t* cr_ = nullptr;
    std::ptrdiff_t chromaStride_ = 0;
    int chromaStep_ = 1; ///< bytes from one block's Cb to the next one's
};

/// A copy of part of an image, in which pixels keep their coordinates.
class Cutout {
public:
    Cutout(const Image& source, const Rect& area);

    Image image() { return Image(frame(), {area_.x, area_.y}); }

private:
    qv_frame_descr frame();

    Rect area_;
    int layout_;
    std::vector<std::uint8_t> bytes_;
};

} // namespace qv::redeye

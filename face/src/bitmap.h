// The engine's image: a description of pixels that it either owns or borrows from the caller.
#pragma once

#include "face/src/geometry.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace qv::face {

enum class Status { Ok = 0, Unsupported = -2, NoPixels = -3, Failed = -4, NoMemory = -8 };

/// The high byte is the family.
enum class Format {
    Grey = 1,
    Palette = 2, ///< 256 entries of four bytes follow the pixels
    Rgb = 0x101,
    Bgr = 0x102,
    Rgbx = 0x103,
    Bgrx = 0x104,
    Rgb32 = 0x105,
    Y411 = 0x201, ///< U Y Y V Y Y, in rows that lie back to back
    Yuv32 = 0x202,
    Yuy2 = 0x203,
    Yuv24 = 0x204, ///< luma in the middle byte
    Nv12 = 0x401,
    Nv21 = 0x402,
    I420 = 0x403,
    Yv12 = 0x404,
};

enum class Family { Grey = 0, Rgb = 1, PackedYuv = 2, Yuv420 = 4 };

constexpr Family familyOf(Format format)
{
    return static_cast<Family>(static_cast<int>(format) >> 8);
}

/// Of the first plane.
int bytesPerPixel(Format format);

/// A row rounded up to whole words.
int defaultStride(Format format, int width);

/// One component of an image, wherever its samples lie.
struct Plane {
    std::uint8_t* first;
    int step;   ///< bytes from a sample to the next
    int stride; ///< bytes from a row to the next

    std::uint8_t& at(int x, int y) const { return first[std::ptrdiff_t{y} * stride + x * step]; }
};

class BrvBitmap {
public:
    BrvBitmap() = default;
    explicit BrvBitmap(Size size, Format format = Format::Grey) { allocate(size, format); }
    BrvBitmap(BrvBitmap&&) = default;
    BrvBitmap& operator=(BrvBitmap&&) = default;

    /// Borrows `pixels`. A stride below 1 asks for the default.
    void wrap(void* pixels, Size size, Format format = Format::Grey, int stride = 0);

    /// Turns to pixels of its own, of no particular value. Memory is only ever asked for to grow.
    void allocate(Size size, Format format = Format::Grey);

    Size size() const { return size_; }
    int width() const { return size_.width; }
    int height() const { return size_.height; }
    int stride() const { return stride_; }
    Format format() const { return format_; }
    bool hasPixels() const { return pixels_ != nullptr; }
    std::uint8_t* row(int y) const { return pixels_ + std::ptrdiff_t{y} * stride_; }

    /// The chroma of a 4:2:0 bitmap, which follows its luma: chromaSize() samples of U (0) or V (1).
    Plane chroma(int component) const;
    Size chromaSize() const { return {(width() + 1) / 2, (height() + 1) / 2}; }

private:
    void describe(Size size, Format format, int stride);

    Size size_;
    Format format_ = Format::Grey;
    int stride_ = 0;
    std::uint8_t* pixels_ = nullptr;
    std::vector<std::uint8_t> storage_;
};

/// Copies between bitmaps of one size and format, whatever their strides.
Status copyBitmap(BrvBitmap& destination, const BrvBitmap& source);

/// Between 4:2:0 bitmaps of one size, whatever the order of their chroma.
void copyChroma(BrvBitmap& destination, const BrvBitmap& source);

} // namespace qv::face

#include "face/src/bitmap.h"

#include "face/src/log.h"

#include <cstring>

namespace qv::face {
namespace {

constexpr int kPaletteBytes = 1024;

unsigned lowWordOf(const void* address)
{
    return static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(address));
}

} // namespace

int bytesPerPixel(Format format)
{
    switch (format) {
    case Format::Yuy2:
        return 2;
    case Format::Rgb:
    case Format::Bgr:
    case Format::Y411:
    case Format::Yuv24:
        return 3;
    case Format::Rgbx:
    case Format::Bgrx:
    case Format::Rgb32:
    case Format::Yuv32:
        return 4;
    default:
        return 1;
    }
}

int defaultStride(Format format, int width)
{
    return (bytesPerPixel(format) * width + 3) / 4 * 4;
}

void BrvBitmap::describe(Size size, Format format, int stride)
{
    size_ = size;
    format_ = format;
    stride_ = stride < 1 ? defaultStride(format, size.width) : stride;
}

void BrvBitmap::wrap(void* pixels, Size size, Format format, int stride)
{
    describe(size, format, stride);
    pixels_ = static_cast<std::uint8_t*>(pixels);
}

void BrvBitmap::allocate(Size size, Format format)
{
    const int chromaRows = familyOf(format) == Family::Yuv420 ? (size.height + 1) / 2 : 0;
    const std::size_t bytes = static_cast<std::size_t>(defaultStride(format, size.width)) * (size.height + chromaRows) +
                              (format == Format::Palette ? kPaletteBytes : 0);
    if (bytes > storage_.size())
        storage_.resize(bytes);
    wrap(storage_.data(), size, format);
}

Plane BrvBitmap::chroma(int component) const
{
    const bool startsWithV = format_ == Format::Nv21 || format_ == Format::Yv12;
    const int place = startsWithV ? 1 - component : component;
    if (format_ == Format::Nv12 || format_ == Format::Nv21)
        return {row(height()) + place, 2, stride_};
    return {row(height()) + std::ptrdiff_t{place} * (stride_ / 2) * chromaSize().height, 1, stride_ / 2};
}

Status copyBitmap(BrvBitmap& destination, const BrvBitmap& source)
{
    if (destination.size() != source.size() || destination.format() != source.format())
        return Status::Failed;
    if (!destination.hasPixels() || !source.hasPixels()) {
        QV_FACE_LOG(Error, "imageData dst(0x%08x) src(0x%08x)", lowWordOf(destination.row(0)),
                    lowWordOf(source.row(0)));
        return Status::Failed;
    }
    const Format format = source.format();
    if (familyOf(format) == Family::PackedYuv && format != Format::Y411)
        return Status::Unsupported;

    const int rowBytes = source.width() * bytesPerPixel(format);
    if (format == Format::Y411) {
        std::memcpy(destination.row(0), source.row(0), static_cast<std::size_t>(rowBytes / 2) * source.height());
        return Status::Ok;
    }
    // Rows of pixels, each side at its own stride: rows of the source's stride would run past a narrower destination.
    for (int y = 0; y < source.height(); ++y)
        std::memcpy(destination.row(y), source.row(y), rowBytes);
    if (format == Format::Palette)
        std::memcpy(destination.row(source.height()), source.row(source.height()), kPaletteBytes);
    if (familyOf(format) == Family::Yuv420)
        copyChroma(destination, source);
    return Status::Ok;
}

void copyChroma(BrvBitmap& destination, const BrvBitmap& source)
{
    const Size size = source.chromaSize();
    for (const int component : {0, 1}) {
        const Plane from = source.chroma(component);
        const Plane to = destination.chroma(component);
        for (int y = 0; y < size.height; ++y)
            for (int x = 0; x < size.width; ++x)
                to.at(x, y) = from.at(x, y);
    }
}

} // namespace qv::face

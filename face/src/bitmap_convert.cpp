#include "face/src/bitmap_convert.h"

#include "face/src/log.h"
#include "face/src/resample.h"

#include <algorithm>
#include <cstring>

namespace qv::face {
namespace {

struct Rgb {
    int red;
    int green;
    int blue;
};

std::uint8_t byteOf(int value)
{
    return static_cast<std::uint8_t>(std::clamp(value, 0, 255));
}

// ITU-R BT.601 in full range, as stills and JPEG hold it (black 0, white 255, no colour 128). The video-range
// formulas (luma 16 to 235) would read a camera's still with too little contrast and tint what they write back.
std::uint8_t lumaOf(Rgb colour)
{
    return byteOf((77 * colour.red + 150 * colour.green + 29 * colour.blue + 128) >> 8);
}

std::uint8_t chromaUOf(Rgb colour)
{
    return byteOf(((-43 * colour.red - 85 * colour.green + 128 * colour.blue + 128) >> 8) + 128);
}

std::uint8_t chromaVOf(Rgb colour)
{
    return byteOf(((128 * colour.red - 107 * colour.green - 21 * colour.blue + 128) >> 8) + 128);
}

Rgb rgbOf(int luma, int u, int v)
{
    const int cb = u - 128;
    const int cr = v - 128;
    return {(256 * luma + 359 * cr + 128) >> 8, (256 * luma - 88 * cb - 183 * cr + 128) >> 8,
            (256 * luma + 454 * cb + 128) >> 8};
}

Plane firstPlane(const BrvBitmap& bitmap)
{
    return {bitmap.row(0), bytesPerPixel(bitmap.format()), bitmap.stride()};
}

class RgbPixels {
public:
    explicit RgbPixels(const BrvBitmap& bitmap)
        : plane_(firstPlane(bitmap)), red_(bitmap.format() == Format::Bgr || bitmap.format() == Format::Bgrx ? 2 : 0)
    {
    }

    Rgb get(int x, int y) const
    {
        const std::uint8_t* pixel = &plane_.at(x, y);
        return {pixel[red_], pixel[1], pixel[2 - red_]};
    }

    void set(int x, int y, Rgb colour) const
    {
        std::uint8_t* pixel = &plane_.at(x, y);
        pixel[red_] = byteOf(colour.red);
        pixel[1] = byteOf(colour.green);
        pixel[2 - red_] = byteOf(colour.blue);
    }

private:
    Plane plane_;
    int red_;
};

/// Groups of four pixels in six bytes.
struct Y411Pixels {
    const BrvBitmap& bitmap;

    std::uint8_t* group(int x, int y) const { return bitmap.row(0) + (std::ptrdiff_t{y} * bitmap.width() + x) / 4 * 6; }
    std::uint8_t& luma(int x, int y) const { return group(x, y)[1 + x % 4 + x % 4 / 2]; }
    std::uint8_t& u(int x, int y) const { return group(x, y)[0]; }
    std::uint8_t& v(int x, int y) const { return group(x, y)[3]; }
};

template <typename Visit>
void forEachPixel(Size size, Visit visit)
{
    for (int y = 0; y < size.height; ++y)
        for (int x = 0; x < size.width; ++x)
            visit(x, y);
}

void rgbToGrey(BrvBitmap& to, const BrvBitmap& from)
{
    forEachPixel(from.size(), [&, in = RgbPixels(from)](int x, int y) {
        const Rgb colour = in.get(x, y);
        to.row(y)[x] = byteOf((77 * colour.red + 151 * colour.green + 28 * colour.blue) >> 8);
    });
}

void copyLuma(BrvBitmap& to, const BrvBitmap& from)
{
    for (int y = 0; y < from.height(); ++y)
        std::memcpy(to.row(y), from.row(y), from.width());
}

void y411ToGrey(BrvBitmap& to, const BrvBitmap& from)
{
    forEachPixel(from.size(), [&](int x, int y) { to.row(y)[x] = Y411Pixels{from}.luma(x, y); });
}

void greyToRgb(BrvBitmap& to, const BrvBitmap& from)
{
    forEachPixel(from.size(), [&, out = RgbPixels(to)](int x, int y) {
        const int grey = from.row(y)[x];
        out.set(x, y, {grey, grey, grey});
    });
}

void yuv420ToRgb(BrvBitmap& to, const BrvBitmap& from)
{
    forEachPixel(from.size(), [&, out = RgbPixels(to), u = from.chroma(0), v = from.chroma(1)](int x, int y) {
        out.set(x, y, rgbOf(from.row(y)[x], u.at(x / 2, y / 2), v.at(x / 2, y / 2)));
    });
}

void y411ToRgb(BrvBitmap& to, const BrvBitmap& from)
{
    forEachPixel(from.size(), [out = RgbPixels(to), in = Y411Pixels{from}](int x, int y) {
        out.set(x, y, rgbOf(in.luma(x, y), in.u(x, y), in.v(x, y)));
    });
}

void rgbToRgb(BrvBitmap& to, const BrvBitmap& from)
{
    forEachPixel(from.size(),
                 [out = RgbPixels(to), in = RgbPixels(from)](int x, int y) { out.set(x, y, in.get(x, y)); });
}

void rgbToYuv420(BrvBitmap& to, const BrvBitmap& from)
{
    const RgbPixels in(from);
    forEachPixel(from.size(), [&](int x, int y) { to.row(y)[x] = lumaOf(in.get(x, y)); });
    forEachPixel(to.chromaSize(), [&, u = to.chroma(0), v = to.chroma(1)](int x, int y) {
        u.at(x, y) = chromaUOf(in.get(2 * x, 2 * y));
        v.at(x, y) = chromaVOf(in.get(2 * x, 2 * y));
    });
}

void yuv420ToYuv420(BrvBitmap& to, const BrvBitmap& from)
{
    copyLuma(to, from);
    copyChroma(to, from);
}

void rgbToY411(BrvBitmap& to, const BrvBitmap& from)
{
    forEachPixel(from.size(), [out = Y411Pixels{to}, in = RgbPixels(from)](int x, int y) {
        out.luma(x, y) = lumaOf(in.get(x, y));
        if (x % 4 == 0) {
            out.u(x, y) = chromaUOf(in.get(x, y));
            out.v(x, y) = chromaVOf(in.get(x, y));
        }
    });
}

struct Conversion {
    Family to;
    Family from;
    void (*convert)(BrvBitmap&, const BrvBitmap&);
};

/// A bitmap of the packed YUV family is taken to hold Y411, whichever member it names.
constexpr Conversion kConversions[] = {
    {Family::Grey, Family::Rgb, rgbToGrey},
    {Family::Grey, Family::Yuv420, copyLuma},
    {Family::Grey, Family::PackedYuv, y411ToGrey},
    {Family::Rgb, Family::Grey, greyToRgb},
    {Family::Rgb, Family::Yuv420, yuv420ToRgb},
    {Family::Rgb, Family::PackedYuv, y411ToRgb},
    {Family::Rgb, Family::Rgb, rgbToRgb},
    {Family::Yuv420, Family::Rgb, rgbToYuv420},
    {Family::Yuv420, Family::Yuv420, yuv420ToYuv420},
    {Family::PackedYuv, Family::Rgb, rgbToY411},
};

/// Visits each pixel of `to` with the one of the source that it samples, at steps in 1/1024 pixel.
template <typename Visit>
void forEachSample(Size to, Size steps, Visit visit)
{
    forEachPixel(to, [&](int x, int y) { visit(x, y, steps.width * x >> 10, steps.height * y >> 10); });
}

Size stepsBetween(Size to, Size from)
{
    return {samplingStep(from.width, to.width), samplingStep(from.height, to.height)};
}

void resizePlane(const Plane& to, Size toSize, const Plane& from, Size steps, int bytes)
{
    forEachSample(toSize, steps, [=](int x, int y, int column, int row) {
        for (int byte = 0; byte < bytes; ++byte)
            (&to.at(x, y))[byte] = (&from.at(column, row))[byte];
    });
}

} // namespace

Status convertBitmap(BrvBitmap& destination, const BrvBitmap& source)
{
    if (destination.format() == source.format())
        return copyBitmap(destination, source);
    const auto* conversion = std::find_if(std::begin(kConversions), std::end(kConversions), [&](const Conversion& row) {
        return row.to == familyOf(destination.format()) && row.from == familyOf(source.format());
    });
    if (conversion == std::end(kConversions) || destination.format() == Format::Palette ||
        source.format() == Format::Palette)
        return Status::Unsupported;
    if (destination.size() != source.size() || !destination.hasPixels() || !source.hasPixels())
        return Status::Failed;
    if ((conversion->to == Family::PackedYuv || conversion->from == Family::PackedYuv) && source.width() % 4 != 0) {
        QV_FACE_LOG(Error, "wrong width(%d) -> width(%d)", source.width(), source.width() / 4 * 4);
        return Status::Failed;
    }
    conversion->convert(destination, source);
    return Status::Ok;
}

Status resizeBitmap(BrvBitmap& destination, const BrvBitmap& source)
{
    const Format format = source.format();
    if (destination.size().shorter() < 1 || destination.format() != format)
        return Status::Failed;
    if (!destination.hasPixels() || !source.hasPixels())
        return Status::NoPixels;
    if (familyOf(format) == Family::PackedYuv && format != Format::Yuv32)
        return Status::Unsupported;

    const Size steps = stepsBetween(destination.size(), source.size());
    resizePlane(firstPlane(destination), destination.size(), firstPlane(source), steps, bytesPerPixel(format));
    if (familyOf(format) == Family::Yuv420)
        for (const int component : {0, 1})
            resizePlane(destination.chroma(component), destination.chromaSize(), source.chroma(component), steps, 1);
    return Status::Ok;
}

Status prepareWorkImage(BrvBitmap& work, const BrvBitmap& source)
{
    const Format format = source.format();
    const int factor = (source.size().longer() + kMaxWorkSide - 1) / kMaxWorkSide;
    const bool hasLumaPlane = format == Format::Grey || familyOf(format) == Family::Yuv420;
    if (hasLumaPlane && factor == 1) {
        work.wrap(source.row(0), source.size(), Format::Grey, source.stride());
        return Status::Ok;
    }

    work.allocate({std::max(1, source.width() / factor), std::max(1, source.height() / factor)});
    const Size steps = stepsBetween(work.size(), source.size());
    const Plane out = firstPlane(work);
    const Plane in = firstPlane(source);
    if (hasLumaPlane) {
        resizeGrey(work, source);
    } else if (format == Format::Yuy2) {
        resizePlane(out, work.size(), in, {factor * kUnitScale, factor * kUnitScale}, 1);
    } else if (format == Format::Yuv24) {
        resizePlane(out, work.size(), {in.first + 1, in.step, in.stride}, steps, 1);
    } else if (format == Format::Rgbx) {
        forEachSample(work.size(), steps, [out, colours = RgbPixels(source)](int x, int y, int column, int row) {
            out.at(x, y) = lumaOf(colours.get(column, row));
        });
    } else if (factor == 1) {
        return convertBitmap(work, source);
    } else {
        BrvBitmap reduced(work.size(), format);
        const Status status = resizeBitmap(reduced, source);
        return status == Status::Ok ? convertBitmap(work, reduced) : status;
    }
    return Status::Ok;
}

} // namespace qv::face

/*
 * Fills a destination, whose size the caller has set, by working out for each of its pixels where
 * to read in the source. Most functions copy a single pixel of a one-byte plane, while warpLuma
 * blends four neighbours and also takes colour layouts. Positions outside the source give 0,
 * except in resizeGrey, which covers the whole source without a test.
 */
#include "face/src/resample.h"

namespace qv::face {
namespace {

bool within(std::int64_t index, int count)
{
    return index >= 0 && index < count;
}

template <typename LumaAt>
void warp(BrvBitmap& destination, Size source, const Similarity& toSource, LumaAt lumaAt)
{
    for (int y = 0; y < destination.height(); ++y) {
        std::uint8_t* out = destination.row(y);
        for (int x = 0; x < destination.width(); ++x) {
            const Similarity::Fine at = toSource.fine({x, y});
            // The shift rounds down, so -0.5 becomes -1 and counts as outside.
            if (!within(at.x >> 16, source.width) || !within(at.y >> 16, source.height)) {
                out[x] = 0;
                continue;
            }
            const int left = static_cast<int>(at.x >> 16);
            const int top = static_cast<int>(at.y >> 16);
            // In the last column the pixel is blended with itself, which avoids reading past the
            // row; the last row is treated alike.
            const int right = left + (left + 1 < source.width);
            const int bottom = top + (top + 1 < source.height);
            const int across = static_cast<int>(at.x >> 8 & 255);
            const int down = static_cast<int>(at.y >> 8 & 255);
            const int upper = lumaAt(left, top) * (256 - across) + lumaAt(right, top) * across;
            const int lower = lumaAt(left, bottom) * (256 - across) + lumaAt(right, bottom) * across;
            // The weights add up to 65536, and 32768 rounds to the nearest: 10 and 21 blended
            // halfway give 16.
            out[x] = static_cast<std::uint8_t>((upper * (256 - down) + lower * down + 32768) >> 16);
        }
    }
}

} // namespace

void resizeGrey(BrvBitmap& destination, const BrvBitmap& source)
{
    const int width = destination.width();
    // Steps are in 1/1024 of a pixel: with a step of 1536 the columns 0, 1, 2, 3 read 0, 1, 3, 4.
    const int stepX = samplingStep(source.width(), width);
    const int stepY = samplingStep(source.height(), destination.height());
    for (int y = 0; y < destination.height(); ++y) {
        const std::uint8_t* in = source.row(stepY * y >> 10);
        std::uint8_t* out = destination.row(y);
        for (int x = 0; x < width; ++x)
            out[x] = in[stepX * x >> 10];
    }
}

void resampleRegion(BrvBitmap& destination, const BrvBitmap& source, const Box& region)
{
    if (destination.size().shorter() < 1)
        return;
    const int stepX = samplingStep(region.width(), destination.width());
    const int stepY = samplingStep(region.height(), destination.height());
    for (int y = 0; y < destination.height(); ++y) {
        const int row = region.top + (stepY * y >> 10);
        std::uint8_t* out = destination.row(y);
        for (int x = 0; x < destination.width(); ++x) {
            const int column = region.left + (stepX * x >> 10);
            // The region may hang over the source. The row is tested before source.row is asked
            // for it.
            out[x] = within(row, source.height()) && within(column, source.width()) ? source.row(row)[column] : 0;
        }
    }
}

void extractUpright(BrvBitmap& destination, const BrvBitmap& source, Point centre, int roll, int scale)
{
    // The sine or cosine and the step carry 10 fraction bits each, so their product has 20. That
    // needs 64 bits: a centre at 2048 already makes 2^31.
    constexpr int kFractionBits = 20;
    const std::int64_t step = samplingStep(kUnitScale, scale);
    const std::int64_t cos = cosQ10(roll) * step;
    const std::int64_t sin = sinQ10(roll) * step;
    const Point middle = destination.size().centre();
    const int width = destination.width();
    const Size bounds = source.size();
    const Plane in{source.row(0), 1, source.stride()};

    for (int y = 0; y < destination.height(); ++y) {
        // At x = middle.x and y = middle.y the sine and cosine terms cancel, so the destination's
        // middle lands on centre for any roll.
        std::int64_t fineX = (std::int64_t{centre.x} << kFractionBits) - cos * middle.x + sin * (y - middle.y);
        std::int64_t fineY = (std::int64_t{centre.y} << kFractionBits) + sin * middle.x + cos * (y - middle.y);
        std::uint8_t* out = destination.row(y);
        for (int x = 0; x < width; ++x, fineX += cos, fineY -= sin) {
            const auto column = static_cast<int>(fineX >> kFractionBits);
            const auto row = static_cast<int>(fineY >> kFractionBits);
            out[x] = within(column, bounds.width) && within(row, bounds.height) ? in.at(column, row) : 0;
        }
    }
}

// Turns the box about the extract's middle, then shifts that middle onto centre: from (50, 50) to
// (200, 120) is a move by (150, 70). No scale is undone here.
Box boxInSource(const Box& box, Size extract, Point centre, int roll)
{
    return turnedSquare(box, extract.centre(), roll).moved(centre - extract.centre());
}

// Every layout that a session accepts has a luma to sample, the 4:2:0 ones that red-eye hands in too: refusing
// them would leave the points where they were while the call reported success.
void warpLuma(BrvBitmap& destination, const BrvBitmap& source, const Similarity& toSource)
{
    const Format format = source.format();
    // The luma is the second byte of a Yuv24 pixel; for the RGB family the plane starts at the
    // first of the three colour bytes.
    const Plane plane{source.row(0) + (format == Format::Yuv24 ? 1 : 0), bytesPerPixel(format), source.stride()};
    if (familyOf(format) == Family::Rgb) {
        warp(destination, source.size(), toSource, [&](int x, int y) {
            const std::uint8_t* colour = &plane.at(x, y);
            return (colour[0] + colour[1] + colour[2]) / 3;
        });
    } else {
        warp(destination, source.size(), toSource, [&](int x, int y) { return plane.at(x, y); });
    }
}

} // namespace qv::face

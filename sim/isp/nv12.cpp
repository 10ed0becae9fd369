/*
 * Moves NV12 pictures between padded buffers and the packed form, and converts them to and from
 * sRGB. toNv12() halves the chroma resolution by averaging, and toPicture() repeats each pair over
 * its 2 x 2 pixels, so a round trip loses colour detail. An odd-sided picture has to go through
 * evenSided() before toNv12().
 */
#include "sim/isp/nv12.h"

#include <algorithm>

namespace sim {

Nv12 Nv12::copyFrom(const std::uint8_t* buffer, int width, int height, int stride)
{
    Nv12 image(width, height);
    // Half as many chroma rows follow the luma rows at the same stride, and each is also `width`
    // bytes long: a height of 480 makes 720 rows.
    for (int row = 0; row < height * 3 / 2; ++row)
        std::copy_n(buffer + row * stride, width, &image.bytes[row * width]);
    return image;
}

// Padding between the rows of the buffer keeps its old contents.
void Nv12::copyTo(std::uint8_t* buffer, int stride) const
{
    for (int row = 0; row < height * 3 / 2; ++row)
        std::copy_n(&bytes[row * width], width, buffer + row * stride);
}

Picture toPicture(const Nv12& image)
{
    Picture picture(image.width, image.height, 3);
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            const int luma = image.luma(x, y);
            const int cb = image.cb(x, y) - 128;
            const int cr = image.cr(x, y) - 128;
            // The factors are in 1/65536, and 32768 rounds to nearest. For cr = 100, red gains
            // 91881 x 100 / 65536 = 140.2, so 140.
            const auto plus = [&](int differenceQ16) {
                return static_cast<std::uint8_t>(std::clamp(luma + ((differenceQ16 + 32768) >> 16), 0, 255));
            };
            picture.at(x, y, 0) = plus(91881 * cr);
            picture.at(x, y, 1) = plus(-22554 * cb - 46802 * cr);
            picture.at(x, y, 2) = plus(116130 * cb);
        }
    return picture;
}

Nv12 toNv12(const Picture& srgb)
{
    Nv12 image(srgb.width, srgb.height);
    const auto level = [](float value) { return static_cast<std::uint8_t>(std::clamp(value + 0.5f, 0.0f, 255.0f)); };
    for (int top = 0; top < image.height; top += 2)
        for (int left = 0; left < image.width; left += 2) {
            // Summed as fractions and rounded once for the block. Each row of chroma factors adds
            // up to zero, so any grey gives exactly the middle level, 128, up to float rounding.
            float cb = 0;
            float cr = 0;
            for (int corner = 0; corner < 4; ++corner) {
                const int x = left + corner % 2;
                const int y = top + corner / 2;
                const float red = srgb.at(x, y, 0);
                const float green = srgb.at(x, y, 1);
                const float blue = srgb.at(x, y, 2);
                image.bytes[y * image.width + x] = level(0.299f * red + 0.587f * green + 0.114f * blue);
                cb += (-0.1687f * red - 0.3313f * green + 0.5f * blue) / 4;
                cr += (0.5f * red - 0.4187f * green - 0.0813f * blue) / 4;
            }
            image.bytes[image.chromaOffset(left, top)] = level(128 + cb);
            image.bytes[image.chromaOffset(left, top) + 1] = level(128 + cr);
        }
    return image;
}

Picture evenSided(const Picture& picture)
{
    // A 5 x 3 picture becomes 6 x 4, whose column 5 repeats column 4. Even sides stay as they are.
    Picture even(picture.width + picture.width % 2, picture.height + picture.height % 2, picture.channels);
    for (int y = 0; y < even.height; ++y)
        for (int x = 0; x < even.width; ++x)
            for (int channel = 0; channel < picture.channels; ++channel)
                even.at(x, y, channel) =
                    picture.at(std::min(x, picture.width - 1), std::min(y, picture.height - 1), channel);
    return even;
}

} // namespace sim

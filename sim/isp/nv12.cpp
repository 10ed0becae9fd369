#include "sim/isp/nv12.h"

#include <algorithm>

namespace sim {

Nv12 Nv12::copyFrom(const std::uint8_t* buffer, int width, int height, int stride)
{
    Nv12 image(width, height);
    for (int row = 0; row < height * 3 / 2; ++row)
        std::copy_n(buffer + row * stride, width, &image.bytes[row * width]);
    return image;
}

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
            const auto plus = [&](int differenceQ16) {
                return static_cast<std::uint8_t>(std::clamp(luma + ((differenceQ16 + 32768) >> 16), 0, 255));
            };
            picture.at(x, y, 0) = plus(91881 * cr);
            picture.at(x, y, 1) = plus(-22554 * cb - 46802 * cr);
            picture.at(x, y, 2) = plus(116130 * cb);
        }
    return picture;
}

} // namespace sim

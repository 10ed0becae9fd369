/*
 * Builds grids of lens shading gains and reads them back between their points. Both factories hand
 * a gain function to one template, which samples it at each grid point and folds in the stretch
 * for the black level, so gainAt() gives a factor that needs no further scaling.
 */
#include "sim/camera/raw_correction.h"

#include <algorithm>

namespace sim {
namespace {

template <typename Gain>
RawCorrection withShading(int width, int height, Gain shadingGain)
{
    RawCorrection correction{.width = width, .height = height};
    correction.gains.resize(static_cast<std::size_t>(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int channel = 0; channel < module::kChannelCount; ++channel)
                correction.gains[y * width + x][channel] =
                    RawCorrection::kStretch * static_cast<float>(shadingGain(channel, x, y));
    return correction;
}

} // namespace

RawCorrection RawCorrection::forLight(double kelvin)
{
    constexpr int kPoints = 33;
    return withShading(kPoints, kPoints, [&](int channel, int x, int y) {
        return module::shadingGain(channel, kelvin, x / (kPoints - 1.0), y / (kPoints - 1.0));
    });
}

RawCorrection RawCorrection::fromShadingTables(const std::uint16_t* planes, int width, int height)
{
    // The planes follow one another by channel, each stored row by row. On a 33 x 25 grid, channel
    // 1 at x 2, y 3 is entry (25 + 3) * 33 + 2 = 926.
    return withShading(width, height,
                       [&](int channel, int x, int y) { return planes[(channel * height + y) * width + x] / 4096.0; });
}

float RawCorrection::gainAt(int channel, double x, double y) const
{
    const double column = std::clamp(x, 0.0, 1.0) * (width - 1);
    const double row = std::clamp(y, 0.0, 1.0) * (height - 1);
    const int left = static_cast<int>(column);
    const int top = static_cast<int>(row);
    // On the last column or row the next point would lie outside the grid, so it folds back. This
    // also lets a 1 x 1 grid work.
    const int right = std::min(left + 1, width - 1);
    const int bottom = std::min(top + 1, height - 1);
    const auto across = static_cast<float>(column - left);
    const auto down = static_cast<float>(row - top);
    const auto along = [&](int line) {
        return gains[line * width + left][channel] * (1 - across) + gains[line * width + right][channel] * across;
    };
    return along(top) * (1 - down) + along(bottom) * down;
}

} // namespace sim

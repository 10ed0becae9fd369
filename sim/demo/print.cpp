/*
 * Makes scenes by sampling: printOf lays a picture over a 4 : 3 map, and coarsened lays a scene
 * over a smaller one. Positions are passed to sample as shares of the width and height, so source
 * and map may differ in size.
 */
#include "sim/demo/scenes.h"

#include <algorithm>

namespace sim::demo {
namespace {

/// The mean of the pixels in a box.
Picture shrunk(const Picture& picture, int factor)
{
    Picture small(picture.width / factor, picture.height / factor, picture.channels);
    for (int y = 0; y < small.height; ++y)
        for (int x = 0; x < small.width; ++x)
            for (int channel = 0; channel < small.channels; ++channel) {
                // Half the divisor, so that the division rounds to nearest instead of down.
                int sum = factor * factor / 2;
                for (int row = y * factor; row < (y + 1) * factor; ++row)
                    for (int column = x * factor; column < (x + 1) * factor; ++column)
                        sum += picture.at(column, row, channel);
                small.at(x, y, channel) = static_cast<std::uint8_t>(sum / (factor * factor));
            }
    return small;
}

} // namespace

Scene printOf(const Picture& photograph, int width)
{
    constexpr double kCutFromTop = 0.3; // heads tend to be in the upper half
    const int height = width * 3 / 4;
    // Averaging whole blocks first keeps fine detail from being skipped between samples.
    const int factor = std::max(1, std::min(photograph.width / width, photograph.height / height));
    const Scene whole = Scene::fromPicture(shrunk(photograph, factor), kSubjectDistanceMm);

    const double shape = 3.0 * whole.width() / (4.0 * whole.height());
    const double across = std::min(1.0, 1 / shape);
    // A picture of 900 x 1200 has shape 0.5625: the full width is kept, and the rows from 13% to
    // 69% of the height.
    const double down = std::min(1.0, shape);
    Scene scene({}, width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            scene.at(x, y) = whole.sample((1 - across) / 2 + across * (x + 0.5) / width,
                                          (1 - down) * kCutFromTop + down * (y + 0.5) / height);
    return scene;
}

Scene coarsened(const Scene& scene, int factor)
{
    Scene coarse({}, scene.width() / factor, scene.height() / factor);
    for (int y = 0; y < coarse.height(); ++y)
        for (int x = 0; x < coarse.width(); ++x)
            coarse.at(x, y) = scene.sample((x + 0.5) / coarse.width(), (y + 0.5) / coarse.height());
    return coarse;
}

} // namespace sim::demo

/*
 * Holds the view before the camera as a grid of surfaces, and offers ways to fill it and read it.
 * The factories start from a uniform map and paint over it; fill() and setDistance() go through
 * change(), which turns shares of the view into map points. Reading goes through nearest(), whose
 * clamping lets sample() ask for neighbours past the edge.
 */
#include "sim/camera/scene.h"

#include <algorithm>
#include <cmath>

namespace sim {

Scene::Scene(Surface everywhere, int width, int height)
    : width_(width), height_(height), map_(static_cast<std::size_t>(width) * height, everywhere)
{
}

Scene Scene::ramp(Rgb left, Rgb right)
{
    Scene scene;
    for (int y = 0; y < scene.height_; ++y)
        for (int x = 0; x < scene.width_; ++x) {
            const float share = (static_cast<float>(x) + 0.5f) / static_cast<float>(scene.width_);
            scene.at(x, y).colour = left * (1 - share) + right * share;
        }
    return scene;
}

Area Scene::chartPatch(int index)
{
    // The first patch; the others are shifted copies, counted row by row. Patches are 0.125 wide
    // and start 0.15 apart, so a strip of the board 0.025 wide shows between them.
    constexpr Area kFirst{0.0625, 0.1167, 0.1875, 0.2833};
    const int column = index % surface::kChartColumns;
    const int row = index / surface::kChartColumns;
    const double across = 0.15 * column;
    const double down = 0.2 * row;
    return {kFirst.left + across, kFirst.top + down, kFirst.right + across, kFirst.bottom + down};
}

Scene Scene::chart(float distanceMm)
{
    Scene scene({surface::kGrey, distanceMm}, 320, 240);
    for (int i = 0; i < static_cast<int>(surface::kChart.size()); ++i)
        scene.fill(chartPatch(i), {surface::kChart[i], distanceMm});
    return scene;
}

Scene Scene::fromPicture(const Picture& picture, float distanceMm)
{
    std::array<float, 256> linear{};
    for (int code = 0; code < 256; ++code)
        linear[code] = srgbDecode(static_cast<float>(code) / 255);
    // With fewer than three channels the step is 0, so red, green and blue all read channel 0 and
    // the result is grey.
    const int channelStep = picture.channels >= 3 ? 1 : 0;

    Scene scene({surface::kGrey, distanceMm}, picture.width, picture.height);
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x)
            scene.at(x, y).colour = {linear[picture.at(x, y)], linear[picture.at(x, y, channelStep)],
                                     linear[picture.at(x, y, 2 * channelStep)]};
    return scene;
}

template <typename Change>
Scene& Scene::change(const Area& area, Change changeSurface)
{
    // Areas that share an edge meet without gap or overlap, because both round it alike and the
    // right and bottom ends are exclusive: on 160 columns, 0.25 is column 40 for either. An area
    // thinner than a point may cover nothing.
    const auto edge = [](double share, int size) {
        return static_cast<int>(std::lround(std::clamp(share, 0.0, 1.0) * size));
    };
    const int left = edge(area.left, width_);
    const int right = edge(area.right, width_);
    for (int y = edge(area.top, height_); y < edge(area.bottom, height_); ++y)
        for (int x = left; x < right; ++x)
            changeSurface(at(x, y));
    return *this;
}

Scene& Scene::fill(const Area& area, const Surface& surface)
{
    return change(area, [&](Surface& covered) { covered = surface; });
}

Scene& Scene::setDistance(const Area& area, float distanceMm)
{
    return change(area, [&](Surface& moved) { moved.distanceMm = distanceMm; });
}

const Surface& Scene::nearest(int x, int y) const
{
    return map_[std::clamp(y, 0, height_ - 1) * width_ + std::clamp(x, 0, width_ - 1)];
}

Surface Scene::sample(double x, double y) const
{
    // A point's colour belongs to its centre, hence the half. On 160 columns x = 0.5 gives 79.5,
    // an even blend of columns 79 and 80.
    const double column = std::clamp(x * width_ - 0.5, 0.0, width_ - 1.0);
    const double row = std::clamp(y * height_ - 0.5, 0.0, height_ - 1.0);
    const int left = static_cast<int>(column);
    const int top = static_cast<int>(row);
    const auto across = static_cast<float>(column - left);
    const auto down = static_cast<float>(row - top);
    const auto along = [&](int line) {
        return nearest(left, line).colour * (1 - across) + nearest(left + 1, line).colour * across;
    };
    // Distance and texture come whole from the nearest point: blending two distances would give a
    // depth at which no surface stands.
    Surface surface = nearest(left + (across >= 0.5f), top + (down >= 0.5f));
    surface.colour = along(top) * (1 - down) + along(top + 1) * down;
    return surface;
}

} // namespace sim

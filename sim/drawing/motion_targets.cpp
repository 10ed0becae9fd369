/*
 * Makes grey test pictures with structure everywhere: a regular plaid from two crossed sine waves,
 * and irregular clouds from random grids of growing spacing. Both build their values in int and
 * narrow them to bytes at the end.
 */
#include "sim/drawing/motion_targets.h"

#include "sim/support/random.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace sim {
namespace {

/// Random values `spacing` pixels apart, interpolated.
void addOctave(std::vector<int>& levels, int width, int height, int spacing, Random& random)
{
    constexpr int kAmplitude = 30;
    // A pixel also blends with the nodes to its right and below. At width 130 and spacing 128,
    // pixel 129 lies in cell 1 and needs node 2, hence 130 / 128 + 2 = 3 columns.
    const int columns = width / spacing + 2;
    std::vector<int> nodes(static_cast<std::size_t>(columns) * (height / spacing + 2));
    for (int& node : nodes)
        node = random.integer(-kAmplitude, kAmplitude);
    for (int y = 0; y < height; ++y) {
        const int* above = &nodes[y / spacing * columns];
        const int down = y % spacing;
        const auto onRow = [&](int node) { return above[node] * (spacing - down) + above[node + columns] * down; };
        for (int x = 0; x < width; ++x) {
            const int right = x % spacing;
            levels[y * width + x] +=
                (onRow(x / spacing) * (spacing - right) + onRow(x / spacing + 1) * right) / (spacing * spacing);
        }
    }
}

} // namespace

Picture drawPlaid(int width, int height, double period)
{
    std::vector<int> wave(std::max(width, height));
    // Each wave runs from 14 to 114, so the sum of two stays within 28 to 228 and fits a byte.
    for (std::size_t i = 0; i < wave.size(); ++i)
        wave[i] = static_cast<int>(std::lround(64 + 50 * std::sin(2 * std::numbers::pi * i / period)));
    Picture picture(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            picture.at(x, y) = static_cast<std::uint8_t>(wave[x] + wave[y]);
    }
    return picture;
}

Picture drawClouds(int width, int height, std::uint64_t seed)
{
    Random random(seed);
    Picture picture(width, height);
    std::vector<int> levels(picture.pixels.size(), 128);
    // Seven octaves of up to 30 either way can move a level by 210 from 128, so the clamp below is
    // needed.
    for (int spacing = 2; spacing <= 128; spacing *= 2)
        addOctave(levels, width, height, spacing, random);
    std::ranges::transform(levels, picture.pixels.begin(),
                           [](int level) { return static_cast<std::uint8_t>(std::clamp(level, 0, 255)); });
    return picture;
}

} // namespace sim

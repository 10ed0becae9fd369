// Resizing a grid of shading gains.
#pragma once

#include <cstdint>

namespace qv::isp {

/// Row by row.
template <typename Value>
struct Grid {
    Value* values;
    int width;
    int height;

    Value& at(int x, int y) const { return values[static_cast<std::int64_t>(y) * width + x]; }
};

/// Catmull-Rom interpolation from corner to corner. Every side of both grids must be at least 2.
void upsample(Grid<const std::uint16_t> source, Grid<std::uint16_t> target);

/// The mean over each target point's share of the source, which must be the larger grid both ways.
void downsample(Grid<const std::uint16_t> source, Grid<std::uint16_t> target);

} // namespace qv::isp

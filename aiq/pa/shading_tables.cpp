/*
 * Maps a sensor crop to cells of the calibrated grids, and adds up the weighted gains of those
 * cells into one packed block for the ISP. The block points into buffers that the object owns, so
 * each mix replaces the tables of the last one, also for those who read them through plane().
 */
#include "aiq/pa/shading_tables.h"

#include "common/numeric.h"

#include <algorithm>
#include <cmath>

namespace qv::aiq::pa {
namespace {

struct Interval {
    int start;
    int length;
};

Interval inCells(Interval pixels, int sensorPixels, int gridCells)
{
    const auto scaled = [&](int value) {
        return static_cast<float>(gridCells) * static_cast<float>(value) / static_cast<float>(sensorPixels);
    };
    const int length = std::min(saturate<int>(std::ceil(scaled(pixels.length))), gridCells);
    // The start gives way so that the interval ends inside the grid. With 17 cells for 4000
    // pixels, a crop from 3000 of length 1000 gets ceil(4.25) = 5 cells, and its start moves from
    // 13 to 12.
    return {std::min(saturate<int>(std::round(scaled(pixels.start))), gridCells - length), length};
}

} // namespace

GridCrop gridCropOf(const qv_aiq_sensor_crop* crop, const std::optional<tuning::SensorFormat>& sensor,
                    const tuning::Shading& shading)
{
    if (!crop || !sensor || std::min({crop->width, crop->height, sensor->width, sensor->height}) == 0)
        return {0, 0, {shading.width, shading.height}};
    const Interval across = inCells({crop->left, crop->width}, sensor->width, shading.width);
    const Interval down = inCells({crop->top, crop->height}, sensor->height, shading.height);
    return {across.start, down.start, {across.length, down.length}};
}

std::span<const std::uint16_t> croppedRow(const tuning::Shading& shading, std::size_t grid, std::size_t channel,
                                          const GridCrop& crop, int row)
{
    const Grid<const std::uint16_t> plane{shading.grids[grid].plane(channel), shading.width, shading.height};
    return plane.row(crop.top + row).subspan(crop.left, crop.size.width);
}

// Sized for whole grids, which no crop exceeds, so the buffer is never reallocated and the pointer
// in block_ stays valid.
ShadingTables::ShadingTables(const tuning::Shading& shading)
    : shading_(shading), gains_(shading.grids.empty() ? 0 : shading.grids.front().gains.size())
{
}

qv_aiq_shading& ShadingTables::mix(const Weights& weights, const GridCrop& crop)
{
    size_ = crop.size;
    head_.table_count = 1;
    head_.width = static_cast<std::uint16_t>(size_.width);
    head_.height = static_cast<std::uint16_t>(size_.height);

    std::ranges::fill(gains_, 0);
    for (std::size_t grid = 0; grid < weights.size(); ++grid) {
        const std::uint32_t weight = weights[grid];
        if (weight == 0)
            continue;
        // Each grid starts again at the first gain and visits the cells in the same order, so its
        // gains land on those of the grids before.
        auto sum = gains_.begin();
        for (std::size_t channel = 0; channel < kBayerChannels; ++channel) {
            for (int row = 0; row < size_.height; ++row) {
                // The division truncates for each grid: two weights of 128 on a gain of 4097 give
                // 2048 + 2048 = 4096.
                for (const std::uint16_t gain : croppedRow(shading_, grid, channel, crop, row)) {
                    *sum = saturate<std::uint16_t>(*sum + weight * gain / kFullWeight);
                    ++sum;
                }
            }
        }
    }
    return block_;
}

Grid<const std::uint16_t> ShadingTables::plane(std::size_t channel) const
{
    // Planes are packed at the size of the crop, so their offsets change with it.
    return {std::span(gains_).subspan(channel * size_.cellCount(), size_.cellCount()), size_.width, size_.height};
}

} // namespace qv::aiq::pa

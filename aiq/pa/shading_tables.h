// The shading tables that the ISP gets: a mix of the calibrated grids, cut to the part of the sensor in use.
#pragma once

#include "aiq/pa/shading_weights.h"
#include "aiq/statistics/grids.h"
#include "tuning/characterisation.h"

namespace qv::aiq::pa {

inline constexpr std::size_t kBayerChannels = 4;

/// A rectangle of the calibrated grids, in their cells.
struct GridCrop {
    int left = 0;
    int top = 0;
    GridSize size;

    bool operator==(const GridCrop&) const = default;
};

/// Always inside the grids: all of them when the crop or the sensor's size is missing or empty.
GridCrop gridCropOf(const qv_aiq_sensor_crop* crop, const std::optional<tuning::SensorFormat>& sensor,
                    const tuning::Shading& shading);

/// One row of a channel's gains inside the crop.
std::span<const std::uint16_t> croppedRow(const tuning::Shading& shading, std::size_t grid, std::size_t channel,
                                          const GridCrop& crop, int row);

class ShadingTables {
public:
    /// `shading` must outlive the tables.
    explicit ShadingTables(const tuning::Shading& shading);
    ShadingTables(const ShadingTables&) = delete;
    ShadingTables& operator=(const ShadingTables&) = delete;

    qv_aiq_shading& mix(const Weights& weights, const GridCrop& crop);

    /// Of the last mix, in the sensor's Bayer order. Empty before the first.
    Grid<const std::uint16_t> plane(std::size_t channel) const;

private:
    const tuning::Shading& shading_;
    GridSize size_;
    std::vector<std::uint16_t> gains_;
    qv_aiq_shading_head head_{};
    std::array<std::uint8_t, 8> reserved_{};
    qv_aiq_shading block_{&head_, reserved_.data(), gains_.data()};
};

} // namespace qv::aiq::pa

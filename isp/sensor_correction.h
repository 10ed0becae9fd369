// Black level and lens shading. The ISP subtracts the black level without stretching what is left, so the shading
// gains also make up for the lost range.
#pragma once

#include "isp/blocks.h"
#include "tuning/characterisation.h"

namespace qv::isp {

class SensorCorrection {
public:
    explicit SensorCorrection(std::optional<tuning::SensorFormat> sensor) : sensor_(sensor) {}

    /// The shading block points into this object.
    void run(Blocks& blocks, const qv_aiq_pa_output& adapted, const qv_aiq_sensor_crop* crop);

private:
    static constexpr std::size_t kChannels = 4;
    static constexpr std::size_t kMostGridPoints = 1406;

    using ChannelGains = std::array<std::uint16_t, kChannels>;

    int cellSide() const;
    qv_isp_2_2_lens_shading lensShading(const qv_aiq_shading& source, const qv_aiq_sensor_crop& crop,
                                        const ChannelGains& rangeGainsQ10);

    std::optional<tuning::SensorFormat> sensor_;
    std::array<std::uint16_t, kChannels * kMostGridPoints> tables_{};
};

} // namespace qv::isp

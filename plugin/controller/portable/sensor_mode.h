// What AE, the parameter adaptor and the stabiliser need to know of the sensor's mode.
#pragma once

#include "plugin/driver/portable/payloads.h"

#include <optional>

namespace qv::plugin {

struct SensorReadout {
    qv_aiq_sensor_timing timing{};
    qv_aiq_sensor_crop crop{};
    std::uint8_t verticalBinning = 0;
    std::uint16_t outputHeight = 0;

    /// The share of a frame's time in which `lines` lines of the output are read; 0 before a mode is known.
    float nonBlankRatio(std::uint32_t lines) const;
};

/// Nothing for a mode that no sensor can have: no binning, no output, a reversed crop or a window beyond the crop.
std::optional<SensorReadout> decodeSensorMode(const ADVCI_SENSOR_MODE& mode);

} // namespace qv::plugin

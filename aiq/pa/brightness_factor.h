// The factor by which the ISP scales colour saturation: less in poor light, where colour is mostly noise.
#pragma once

#include "tuning/calibration_set.h"

#include <qv/aiq.h>

namespace qv::aiq::pa {

/// From the tuning's table by scene brightness, else from the analog gain. 1 for a brightness of 0, and with neither a
/// table nor an exposure.
float brightnessFactor(const tuning::CalibrationSet& calibration, std::int32_t brightness,
                       const qv_aiq_exposure* exposure);

} // namespace qv::aiq::pa

// The sensor's black levels at an exposure, interpolated between measurements: first by gain, then by time.
#pragma once

#include "tuning/characterisation.h"

#include <qv/aiq.h>

namespace qv::aiq::pa {

/// In the sensor's Bayer order, in 1/256 of a code.
using BlackLevels = std::array<std::uint16_t, 4>;

/// Beyond the measurements the nearest hold; without any, the levels are 0. They may come in any order.
BlackLevels blackLevelsFor(std::span<const tuning::BlackLevel> measurements, const qv_aiq_exposure& exposure);

} // namespace qv::aiq::pa

// The scenes that a face makes: portraits, babies, and people who move in poor light.
#pragma once

#include "aiq/dsd/observation.h"

namespace qv::aiq::dsd {

/// None without a face, or when the caller looks for none of them.
qv_aiq_scene faceScene(const Observation& seen);

} // namespace qv::aiq::dsd

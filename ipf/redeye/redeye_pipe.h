// The automatic red-eye pipe: one engine finds the faces of a still, one their eyes, and one corrects each eye.
#pragma once

#include "ipf/owners.h"

namespace qv::redeye {

/// Takes the still and a face list, and gives a corrected copy of the still.
ipf::EnginePtr makeCorrectionEngine();

} // namespace qv::redeye

// The blocks of the noise and sharpening filters: looked up by the sensor gain, then scaled by the user's two levels.
#pragma once

#include "isp/blocks.h"
#include "isp/tuning.h"

namespace qv::isp {

void setFilters(Blocks& blocks, const FrameTuning& tuning, const qv_isp_2_2_frame_input& input);

} // namespace qv::isp

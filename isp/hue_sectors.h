// The ISP maps (Cb, Cr) by a 2 x 2 matrix of its own in each of 16 sectors of hue, counted from blue through red.
// The matrices are the product of the tuning's table for the light, the tables of the effects and the user's hue.
#pragma once

#include "isp/blocks.h"
#include "isp/tuning.h"

namespace qv::isp {

void setHueSectors(Blocks& blocks, std::span<const HueTable> tables, const qv_isp_2_2_frame_input& input);

} // namespace qv::isp

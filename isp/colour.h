// White balance, the two colour matrices and the saturation.
#pragma once

#include "isp/blocks.h"

#include <cstdint>

namespace qv::isp {

/// The 3A's factor, with the user's level and the effects. Colours stay pale while the white point is unsettled.
float saturationFactor(const qv_isp_2_2_frame_input& input);

qv_isp_2_2_strength scaledStrength(const qv_isp_2_2_strength& tuned, float saturation);

/// Leaves the defaults unless the input has both a white point and a colour matrix.
void setColour(Blocks& blocks, const qv_isp_2_2_frame_input& input);

} // namespace qv::isp

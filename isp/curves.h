// The gamma curve and the two tone curves: resampled from the GBCE or the tuning, then reshaped by the effects and by
// the user's brightness and contrast.
#pragma once

#include "isp/blocks.h"
#include "isp/tuning.h"

namespace qv::isp {

/// Numbered as the makernote records it.
enum class CurveSource : std::uint8_t { Default = 0, Tuning = 1, Gbce = 2 };

/// `saturation` scales the GBCE's gain curve.
CurveSource setCurves(Blocks& blocks, const FrameTuning& tuning, const qv_isp_2_2_frame_input& input, float saturation);

} // namespace qv::isp

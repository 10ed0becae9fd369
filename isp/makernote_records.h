// What the ISP calculation leaves in the makernote, so that a still can tell how it was processed.
#pragma once

#include "isp/blocks.h"
#include "isp/curves.h"
#include "tuning/makernote.h"

namespace qv::isp {

inline constexpr char kLibraryVersion[] = "v2.0_002.000";

void recordVersion(const tuning::Makernote& makernote);
void recordCurveSource(const tuning::Makernote& makernote, CurveSource source);
void recordBlocks(const tuning::Makernote& makernote, const Blocks& blocks, qv_aiq_frame_kind frameKind);
void recordInput(const tuning::Makernote& makernote, const qv_isp_2_2_frame_input& input);

} // namespace qv::isp

// The engines of the HDR pipe. hdr_pipe.cpp shows how they are wired; each one's file names its inputs.
#pragma once

#include "ipf/hdr/exposure_table.h"
#include "ipf/owners.h"

namespace qv::hdr {

/// The status with which fusion ends a capture whose output is a copy of the reference.
constexpr qv_status kReferenceOnly = QV_ERR_DATA;

ipf::EnginePtr makeStateEngine();
ipf::EnginePtr makeExposureEngine();
ipf::EnginePtr makeMultiresEngine();
ipf::EnginePtr makeAlignmentEngine();
ipf::EnginePtr makeWarpEngine();
ipf::EnginePtr makeDeghostEngine();
ipf::EnginePtr makeFusionEngine();
ipf::EnginePtr makePostprocEngine();

} // namespace qv::hdr

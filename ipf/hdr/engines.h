// The engines of the HDR pipe. hdr_pipe.cpp shows how they are wired; each one's file names its inputs.
#pragma once

#include "ipf/hdr/state.h"
#include "ipf/owners.h"

#include <functional>

namespace qv::hdr {

/// A luma pyramid in one buffer. Level k measures (width >> k, height >> k), and all levels share the stride. Level 1
/// lies below level 0; level 2 beside level 1, from that level's width rounded up to 32; each further one below the
/// last.
struct Pyramid {
    const std::uint8_t* data;
    Geometry geometry; ///< of level 0
    int levelCount;
};

/// Registers pyramid i against its anchor for each record i that registers, and writes transform i; the reference
/// gets the identity. Writes nothing and returns false on failure.
using Registration = std::function<bool(std::span<const Pyramid> pyramids, std::span<const qv_hdr_align_params> records,
                                        std::span<Transform> transforms)>;

/// The outputs of the exposure engine. The first three are the frames' own tables; frame 2's is trimmed.
enum ExposureOutput { kMatchedReferenceTable = kFrameCount, kUntrimmedLastTable, kExposureTableCount };

/// The status with which fusion ends a capture whose output is a copy of the reference.
constexpr qv_status kReferenceOnly = QV_ERR_DATA;

ipf::EnginePtr makeStateEngine();
ipf::EnginePtr makeExposureEngine();
ipf::EnginePtr makeMultiresEngine();
ipf::EnginePtr makeAlignmentEngine(Registration registration);
ipf::EnginePtr makeWarpEngine();
ipf::EnginePtr makeDeghostEngine();
ipf::EnginePtr makeFusionEngine();
ipf::EnginePtr makePostprocEngine();

} // namespace qv::hdr

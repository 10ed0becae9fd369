// Auto exposure's tuning.
#pragma once

#include "sim/tuning/container_writer.h"

namespace sim {

/// Record 0x105 in its latest version, with one exposure program that spans the module's gains.
TuningRecord exposureRecord();

/// Offsets in that record, for tests that edit it.
namespace exposure_offset {
constexpr std::size_t kEnabled = 8;
constexpr std::size_t kProgramCount = 70;
constexpr std::size_t kProgram = 72;
constexpr std::size_t kEvOffset = 124;
constexpr std::size_t kDarkSubjectLevel = 154;
constexpr std::size_t kFaceMemory = 156;
constexpr std::size_t kDefaultFlickerMode = 162;
} // namespace exposure_offset

} // namespace sim

// Auto focus's tuning.
#pragma once

#include "sim/tuning/container_writer.h"

namespace sim {

namespace focus_flag {
constexpr int kDisabled = 1;
constexpr int kTableFromOptics = 2;
constexpr int kUseRecord = 4;
constexpr int kTableFromNvm = 8;
constexpr int kLearning = 16;
constexpr int kDefault = kTableFromOptics | kUseRecord | kTableFromNvm;
} // namespace focus_flag

/// Record 0x103 with every scale at 1.0, which says the same as no record.
TuningRecord focusRecord(int flags = focus_flag::kDefault);

/// The module's own record. Its lens has so little depth of focus that the default steps can straddle a peak, or fall
/// off it faster than a search believes, so preview and stills take finer ones.
TuningRecord sampleFocusRecord(int flags = focus_flag::kDefault);

/// Offsets in the record, for tests that edit it.
namespace focus_offset {
constexpr std::size_t kMonitorScale = 0x0A;
constexpr std::size_t kSteadyScales = 0x10;
constexpr std::size_t kLowLight = 0x14;
constexpr std::size_t kStillFrameLimit = 0x16;
constexpr std::size_t kStepScales = 0x18;
constexpr std::size_t kAssistBrightnesses = 0x1E;
constexpr std::size_t kColumns = 0x22;
constexpr std::size_t kRows = 0x23;
} // namespace focus_offset

} // namespace sim

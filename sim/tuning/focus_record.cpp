/*
 * Lays out the auto-focus record by named offsets, which must be visited in rising order because
 * at() cannot go back.
 */
#include "sim/tuning/focus_record.h"

namespace sim {

TuningRecord focusRecord(int flags)
{
    using namespace focus_offset;
    constexpr int kUnity = 256;
    ByteWriter out = recordBody().u16(flags).at(kMonitorScale).u16(kUnity);
    out.at(kSteadyScales).u16s({kUnity, kUnity}).at(kLowLight).u16(18).at(kStillFrameLimit).u8(30);
    out.at(kStepScales).u16s({kUnity, kUnity, kUnity}).at(kAssistBrightnesses).u16s({50, 75});
    out.at(kColumns).u8(5).at(kRows).u8(3).at(40);
    return {0x103, 101, out.bytes()};
}

TuningRecord sampleFocusRecord(int flags)
{
    constexpr int kFiner = 150; // of 256: 23 steps for the range in preview, and 20 for stills
    // Changes the first and third step scales to about 0.59; the second, at +2, stays at 256.
    return focusRecord(flags).setU16(focus_offset::kStepScales, kFiner).setU16(focus_offset::kStepScales + 4, kFiner);
}

} // namespace sim

// What keeps a search that is wanted from starting. Most reasons wear off when it has been wanted for long enough.
#pragma once

#include "aiq/af/state.h"

namespace qv::aiq::af {

/// The makernote carries these bits.
enum HoldReason : std::uint32_t {
    kExposureMoving = 1 << 0,
    kSceneMoving = 1 << 1,
    kSharpestWindowUnsteady = 1 << 2,
    kFocusValuesRising = 1 << 3,
    kDistantHighlights = 1 << 4,
    kCentreUnsteady = 1 << 5,
    kCrossUnsteady = 1 << 6
};

void findHoldReasons(State& af);

} // namespace qv::aiq::af

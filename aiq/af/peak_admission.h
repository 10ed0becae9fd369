// A curve that has turned down may still mislead. The checks drop such a window from the search for good; admission
// decides, frame by frame, whether a window's peak is clear enough to be focused on.
#pragma once

#include "aiq/af/state.h"

namespace qv::aiq::af {

/// All checks of a candidate. False when it has been dropped.
bool checkCandidate(State& af, int index);

/// Only the check that the peak has stayed where the last pass found it. False when the window has been dropped.
bool checkPeakMove(State& af, int index);

/// Enters the window's peak into the frame's list, if it deserves that and is not there yet.
void admitPeak(State& af, int index);

} // namespace qv::aiq::af

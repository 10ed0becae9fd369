// Turns the sums of a frame into each window's changes, noise and clipping, and grades the detail of the scene.
#pragma once

#include "aiq/af/state.h"

namespace qv::aiq::af {

/// False when every window repeats its last focus value exactly, which a live sensor never does.
bool statisticsFresh(const State& af, const FocusWindows& sums);

/// Scales the focus values back to the last frame's brightness when the exposure, not the scene, has changed.
void compensateExposure(State& af, FocusWindows& sums);

/// Clears what is counted anew in each frame of automatic focus.
void resetFrameCounters(State& af);

/// For fresh statistics only.
void updateWindows(State& af, const FocusWindows& sums);

void gradeSceneDetail(State& af);

} // namespace qv::aiq::af

// Chooses the window whose peak the lens goes to. The nearest subject wins, unless its window is saturated, weak and
// off-centre, or so loosely bracketed that the next nearest may well be the same subject.
#pragma once

#include "aiq/af/state.h"

namespace qv::aiq::af {

/// Sets the best window and the filter to follow, or gives the search up.
void chooseFinalWindow(State& af);

} // namespace qv::aiq::af

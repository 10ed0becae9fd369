// A search can only read its curves while the picture holds still. These tests find the windows that do; they are
// strictest in video and give way as a still capture runs out of time.
#pragma once

#include "aiq/af/state.h"

namespace qv::aiq::af {

/// 1 in bright light and growing in the dark, where noise makes larger changes of brightness normal.
float darknessWeight(Level brightness);

/// Counts the steady windows and enables them.
void findSteadyWindows(State& af);

/// Whether enough of them are steady to start a search.
bool steadyEnoughToSearch(const State& af);

} // namespace qv::aiq::af

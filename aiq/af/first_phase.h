// The first phase of a search finds the side on which the peak lies. The windows vote after each step, and every second
// step the votes are acted on: two uphill start the second phase, two downhill turn the lens, and one of each means
// that the peak is close and may already be known.
#pragma once

#include "aiq/af/state.h"

namespace qv::aiq::af {

/// After the curves of the frame have been followed.
void runFirstPhase(State& af);

} // namespace qv::aiq::af

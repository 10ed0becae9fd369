// The frames between searches: the lens glides to rest, the last search is closed and learned from, and the monitor
// watches for a reason to start the next.
#pragma once

#include "aiq/af/state.h"

namespace qv::aiq::af {

class LensLearning;

/// `learning` may be null.
void runIdleFrame(State& af, LensLearning* learning);

} // namespace qv::aiq::af

// Follows the shape of a window's curve during a search, and drops windows that change in ways that moving the lens
// cannot explain: the subject moved, or the light did.
#pragma once

#include "aiq/af/state.h"

namespace qv::aiq::af {

/// For an enabled window, once a frame. False when the window has been dropped.
bool followTrend(State& af, int index);

} // namespace qv::aiq::af

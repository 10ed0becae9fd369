// Stops a search when the scene moves under it or too few windows are left to trust. In video it also stops the first
// phase as soon as the lens is known to be near its peak, because every further step would be seen.
#pragma once

#include "aiq/af/state.h"

namespace qv::aiq::af {

/// When true, it has also noted in the search whether there is a result.
bool searchAborted(State& af);

} // namespace qv::aiq::af

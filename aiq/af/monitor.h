// Between searches the monitor compares each window with the references that the last search left. Six frames of
// evidence make the old result void, and then a new search is wanted as soon as the picture holds still.
#pragma once

#include "aiq/af/state.h"

namespace qv::aiq::af {

/// Once a search has a result. Returns false while the lens may still be ringing.
bool takeReferences(State& af);

/// One idle frame. True when a search is wanted.
bool monitorScene(State& af);

} // namespace qv::aiq::af

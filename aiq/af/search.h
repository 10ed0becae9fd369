// A search is a hill climb: the lens steps, each window follows its curve, and the two phases decide where to go next.
// It sets out towards the larger part of the range, and prefers the nearest subject that it finds.
#pragma once

#include "aiq/af/state.h"

namespace qv::aiq::af {

class LensLearning;

/// Chooses the direction and takes the first step, unless the scene is in upheaval.
void startSearch(State& af);

/// One frame of a running search. `learning` may be null.
void continueSearch(State& af, LensLearning* learning);

} // namespace qv::aiq::af

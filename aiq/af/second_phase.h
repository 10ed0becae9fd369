// The second phase of a search walks uphill until the curves have passed their peak. When the peak is in doubt, because
// the curves did not climb to it or a nearer subject may lie behind, the lens turns and passes over it again.
#pragma once

#include "aiq/af/state.h"

namespace qv::aiq::af {

/// After the curves of the frame have been followed.
void runSecondPhase(State& af);

} // namespace qv::aiq::af

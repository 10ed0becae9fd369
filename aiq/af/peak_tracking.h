// Locates the peak of each window's curves. While a curve rises, its peak is wherever the lens is; on the first frame
// that it falls, a parabola through the last three samples places the peak, and the window becomes a candidate.
#pragma once

#include "aiq/af/state.h"

namespace qv::aiq::af {

/// For a window that followTrend() has kept in this frame.
void trackPeak(State& af, int index);

/// When the lens turns: remembers the peaks found so far, and lets the next pass find maxima of its own.
void rebaseCurves(State& af);

} // namespace qv::aiq::af

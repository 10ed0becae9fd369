// How far the lens steps: long strides up a slope or across a level stretch, short ones near a peak or an end of the
// range, and in video a glide in place of the last jump.
#pragma once

#include "aiq/af/state.h"

namespace qv::aiq::af {

constexpr Position stride(Position step)
{
    return 4 * step / 3;
}

/// The step of the next search. Video takes finer steps, and each inconclusive search makes them coarser.
Position searchStep(const State& af);

/// Whether the middle of the frame has the contrast for single steps, and the stream the time.
bool singleStepsSuffice(const State& af, Level contrastNeeded);

Position nextPosition(const State& af);

RangeEnd rangeEndAt(const State& af, Position position);

/// Ends a search in video: turns round and starts a glide back to the peak, or a little way back without one.
void glideBack(State& af);

/// Starts a glide of a few steps in the direction of the search.
void glideOn(State& af, int steps);

void continueGlide(State& af);

/// Ends a search at the peak of the best window, which must exist.
void moveToChosenPeak(State& af);

} // namespace qv::aiq::af

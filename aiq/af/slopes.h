// Questions about the slopes of the curves that both phases of the search ask.
#pragma once

#include "aiq/af/state.h"

namespace qv::aiq::af {

/// No enabled window of the cross is still on its way up.
inline bool crossHasFallen(const State& af)
{
    const std::uint32_t watched = af.layout.cross.bits() & af.trust.enabled.bits();
    return (watched & ~(af.found.fallen.bits() | af.trust.saturated.bits())) == 0;
}

inline bool holdsUp(const State& af, int index)
{
    return af.trust.enabled.has(index) && !af.windows[index].a.falling();
}

inline bool centreRowFalling(const State& af)
{
    return !holdsUp(af, af.layout.centre) && !holdsUp(af, af.layout.left) && !holdsUp(af, af.layout.right);
}

/// More than `quorum` windows, or more than half of those that are left.
inline bool carries(const State& af, int windows, int quorum)
{
    return windows > quorum || 2 * windows > af.trust.enabledCount;
}

/// Fewer than `quorum` windows, and fewer than half of those that are left.
inline bool fallsShort(const State& af, int windows, int quorum)
{
    return windows < quorum && 2 * windows < af.trust.enabledCount;
}

/// In video: so far from macro that a search may go on without a rise. Bright light allows it further.
inline bool mayExploreTowardsMacro(const State& af)
{
    const Position position = af.frame.position;
    const int enabled = af.trust.enabledCount;
    const bool sagging = 3 * af.census.falling.slight > enabled && position > af.lens.at500mm;
    return 3 * af.census.drop.over32nd <= enabled && !sagging && position <= af.lens.at300mm &&
           (af.scene.brightness >= light::kBright || position <= af.lens.at950mm);
}

/// In video: a few windows rise, and few have been lost to saturation or the checks.
inline bool loneRiseIsCredible(const State& af)
{
    const Trust& trust = af.trust;
    return af.census.rising.over54th > 0 && 3 * trust.saturated.count() <= trust.enabledCount &&
           5 * trust.enabledCount >= 4 * af.layout.count;
}

/// In video in poor light, with nothing clearly rising: going further towards macro would only show as blur.
inline bool nothingCloserInPoorLight(const State& af)
{
    const Position position = af.frame.position;
    return position > af.lens.at950mm || af.census.falling.over42nd > af.layout.quarter ||
           (af.census.rising.slight == 0 && position > af.lens.infinity);
}

/// Notes that the search has been in the close-up part of the range.
inline void noteCloseUp(State& af)
{
    if (af.frame.position > af.lens.atPercent(62))
        af.search.reachedCloseUp = true;
}

} // namespace qv::aiq::af

/*
 * Decides for the current frame whether a running search must end early. Disturbances of the scene
 * are tested first, in either phase; only then do the rules for the phase at hand look at the
 * enabled windows and, in video, at signs that the lens is near a peak. The tests arrive at a
 * Stop, which searchAborted() translates into the notes that decide how the search is finished.
 * One test may also turn the search round, so this is no mere query and is to be asked once per
 * frame.
 */
#include "aiq/af/search_abort.h"

#include "aiq/af/slopes.h"

namespace qv::aiq::af {
namespace {

enum class Stop {
    No,
    SceneMoved,   ///< no result, through no fault of the subject
    Inconclusive, ///< no result
    WithResult
};

constexpr int kStrongSceneChange = 30;

// ---- The scene

bool lightDisturbsVideo(const State& af)
{
    const Census& census = af.census;
    const ChangeCounts& changed = census.brightnessChange;
    const Layout& layout = af.layout;
    const Search& search = af.search;
    // Up to a quarter of the windows may change by a 42nd in any light, and nearly half in bright
    // light; changes by a 32nd are held to a quarter throughout.
    const bool calm = changed.over32nd <= layout.quarter && changed.over42nd < layout.half &&
                      (changed.over42nd <= layout.quarter || af.scene.brightness >= light::kBright);
    if (!af.frame.video() || calm || af.scene.onlyExposureChanged)
        return false;

    const bool changedMuch = changed.over18th > layout.quarter || changed.over32nd >= layout.half;
    if (changedMuch && census.rising.over32nd < layout.quarter)
        return true;
    // `reversing` is set when the second phase turns and cleared after this test, so falling
    // curves are excused on the first frame after a turn.
    if (search.toInfinity())
        return census.falling.over32nd > 0 && !search.reversing;
    return (census.rising.slight > 0 && census.rising.over42nd == 0) ||
           (changed.over32nd >= layout.quarter && af.frame.position > af.lens.at950mm && census.falling.over32nd > 0);
}

bool sceneChangedTooMuch(const State& af)
{
    const Scene& scene = af.scene;
    const bool stillMoving = scene.change >= kStrongSceneChange || scene.exposureMovedBy(kNoticeableExposureChange);
    return scene.change >= kViolentSceneChange || (af.monitor.seen.upheaval && stillMoving);
}

bool exposureBentCurves(const State& af)
{
    // Towards infinity the first two conditions suffice. Towards macro, the search goes on if half
    // of the windows are still enabled and one of them rises by a 54th.
    return af.scene.exposureChange != 0 && af.trust.droppedForRisingAgain > af.layout.quarter &&
           (af.trust.enabledCount < af.layout.half || af.census.rising.over54th == 0 || af.search.toInfinity());
}

bool tooManySuspects(const State& af)
{
    const int suspects = af.trust.newSuspects;
    const bool littleToGain = af.search.toInfinity() && af.census.rising.over54th < af.layout.quarter &&
                              af.frame.position < af.lens.atPercent(42);
    return suspects > af.layout.third || (suspects > af.layout.quarter && littleToGain);
}

// ---- The first phase in video

/// Level curves in good light are no result: another search will do better. In poor light it would not.
Stop stopNearPeak(const State& af)
{
    const CurveCounts& spread = af.census.spread;
    const int quarter = af.layout.quarter;
    const Level lightNeeded = spread.over32nd > quarter ? light::kBright : light::kModerate;
    // With 12 windows enabled, 3 with a spread of a 24th still pass as level (4 * 3 <= 12),
    // provided that the layout's quarter is larger than 3.
    const bool level = spread.over24th < quarter && 4 * spread.over24th <= af.trust.enabledCount;
    return level && af.scene.brightness >= lightNeeded ? Stop::SceneMoved : Stop::WithResult;
}

bool nearPeakAfterWalkingOn(const State& af)
{
    const Census& census = af.census;
    const Position position = af.frame.position;
    const int candidates = af.peaks.candidates.count();
    const int quarter = af.layout.quarter;
    // Closer than 950 mm, both contrast and more than a quarter of candidates are needed, and at
    // 500 mm or closer nothing will do; further away any one of the signs below is enough.
    if (position >= af.lens.at950mm)
        return af.search.look.contrastSeen && position < af.lens.at500mm && candidates > quarter;
    return candidates >= quarter || (candidates > 1 && census.falling.over54th > 0) || af.found.count() > 0 ||
           position < af.lens.halfwayToInfinity() || (census.rising.over54th < quarter && census.rising.over42nd > 0);
}

bool nearPeakAfterGoingBack(State& af)
{
    if (!af.search.look.wentBack || af.frame.position >= af.lens.at950mm)
        return false;
    if (af.found.count() > 0)
        return true;
    const bool atInfinity = af.frame.position < af.lens.at2800mm;
    // The lens is already far out, so the search turns before it is stopped, and whatever ends it
    // sees the new direction.
    if (atInfinity)
        af.search.turnRound();
    return atInfinity;
}

bool nearPeakAfterTwoUphill(const State& af)
{
    const int candidates = af.peaks.candidates.count();
    if (af.frame.position >= af.lens.at950mm) {
        return af.search.look.contrastSeen && af.trust.unsaturatedCount >= af.layout.half &&
               carries(af, candidates, af.layout.third);
    }
    return af.found.count() >= 2 || (candidates >= af.layout.quarter && af.frame.position < af.lens.infinity) ||
           af.census.rising.over54th == 0;
}

bool nearPeakTowardsInfinity(State& af)
{
    const bool walkedOn = af.search.look.chooseAtTurn;
    // A tie, vote 0, gives no reason to stop on the way to infinity; towards macro
    // stopAfterTieTowardsMacro() handles it.
    switch (af.search.vote) {
    case 2:
        return nearPeakAfterTwoUphill(af);
    case 1:
        return walkedOn ? nearPeakAfterWalkingOn(af) : nearPeakAfterGoingBack(af);
    case -1:
        return walkedOn && carries(af, af.census.risingBefore.over54th, af.layout.third);
    default:
        return false;
    }
}

Stop stopAfterTieTowardsMacro(const State& af)
{
    const Census& census = af.census;
    const Layout& layout = af.layout;
    const LensTable& lens = af.lens;
    const Position position = af.frame.position;
    // Windows that rose before and have just passed their peaks end the search, except close up,
    // where saturation or a lens at arm's length lets it go on.
    if (af.found.justPassed > layout.quarter && census.risingBefore.over54th > layout.quarter) {
        const bool closeSubject =
            position >= lens.at950mm && (af.trust.unsaturatedCount < layout.half || position >= lens.atArmsLength());
        return closeSubject ? Stop::No : stopNearPeak(af);
    }
    const bool roseInTheDistance =
        census.fallingBefore.over54th < layout.half && census.risingBefore.over54th > 0 && position <= lens.at950mm;
    const bool distantSubject = position < lens.at1200mm || roseInTheDistance;
    // With 16 windows, 13 must be enabled: 4 * 12 is not more than 48.
    const bool shaped = 4 * af.trust.enabledCount > 3 * layout.count && census.spread.over24th >= layout.quarter;
    return distantSubject && shaped ? Stop::WithResult : Stop::No;
}

bool fellDeepInOvertravel(const State& af)
{
    const ChangeCounts& falling = af.census.falling;
    const int enabled = af.trust.enabledCount;
    return 4 * enabled > 3 * af.layout.count &&
           (falling.over32nd > af.layout.third || 2 * falling.over42nd > enabled) &&
           af.frame.position < af.lens.infinity && af.frame.lastPosition < af.lens.threeFifthsToInfinity() &&
           af.scene.brightness > light::kBright;
}

Stop stopTowardsMacro(const State& af)
{
    const Search& search = af.search;
    if (!af.peaks.candidates.has(0))
        return Stop::No;
    if (search.vote == 0 && !search.startingLeg && af.trust.enabledCount > af.layout.half)
        return stopAfterTieTowardsMacro(af);
    return search.vote == -1 && fellDeepInOvertravel(af) ? Stop::WithResult : Stop::No;
}

// ---- The phases

Stop stopInFirstPhase(State& af)
{
    const Layout& layout = af.layout;
    const int enabled = af.trust.enabledCount;
    if (enabled < 2 && layout.count >= 9)
        return Stop::Inconclusive;
    // A quarter of 1 is exempt, or a small layout would stop with a single window enabled. Where
    // half the windows are saturated, the shortage is not blamed on the scene.
    if (enabled <= layout.quarter && af.trust.saturated.count() < layout.half && layout.quarter > 1)
        return Stop::SceneMoved;
    if (!af.frame.video())
        return Stop::No;
    if (enabled < layout.third)
        return Stop::SceneMoved;
    if (af.search.toMacro())
        return stopTowardsMacro(af);
    return nearPeakTowardsInfinity(af) ? stopNearPeak(af) : Stop::No;
}

Stop stopInSecondPhase(const State& af)
{
    const Layout& layout = af.layout;
    const Trust& trust = af.trust;
    const int enabled = trust.enabledCount;
    const bool mostWereDropped = enabled <= layout.quarter && af.monitor.seen.passedFocusTest > layout.half &&
                                 trust.saturated.count() < layout.half && af.census.detail >= SceneDetail::Average;
    const bool tooFew = enabled < std::min(layout.quarter, 2) || (af.frame.video() && enabled < layout.third);
    // At an end of the range these shortages do not count, and the decision is left to the last
    // test and to the caller.
    if (af.search.rangeEnd == RangeEnd::None && ((mostWereDropped && af.found.count() == 0) || tooFew))
        return Stop::Inconclusive;

    const bool crossEnabled = (layout.cross.bits() & trust.enabled.bits()) != 0;
    return enabled > layout.half || af.stillHalfSpent() || crossEnabled ? Stop::No : Stop::Inconclusive;
}

Stop reasonToStop(State& af)
{
    // Asked first, so that a disturbed scene is not counted as an inconclusive search, even if it
    // has also cost many windows.
    if (lightDisturbsVideo(af) || sceneChangedTooMuch(af) || exposureBentCurves(af) || tooManySuspects(af))
        return Stop::SceneMoved;
    return af.command.status == Status::FirstPhase ? stopInFirstPhase(af) : stopInSecondPhase(af);
}

} // namespace

bool searchAborted(State& af)
{
    switch (reasonToStop(af)) {
    case Stop::No:
        return false;
    case Stop::SceneMoved:
        // finishSearch() reads this flag: once cleared, it takes the way without a result, while
        // the count of inconclusive searches stays as it is.
        af.search.referencesDue = false;
        break;
    case Stop::Inconclusive:
        af.search.noteInconclusive();
        break;
    case Stop::WithResult:
        af.search.noteResult();
        break;
    }
    return true;
}

} // namespace qv::aiq::af

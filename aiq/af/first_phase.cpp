/*
 * Runs one frame of the first pass, which finds the direction in which the picture gets sharper.
 * Each frame casts one vote, up if the windows favour going on and down if not, and the running
 * total decides. From 0, two votes up lead on to the second phase and two down mean a fall on both
 * sides; a return to 0 means that a peak was passed or a slope regained. The first frame of a leg
 * can only turn the search round. An interruption overrides the vote.
 */
#include "aiq/af/first_phase.h"

#include "aiq/af/final_window.h"
#include "aiq/af/lens_steps.h"
#include "aiq/af/peak_tracking.h"
#include "aiq/af/search_abort.h"
#include "aiq/af/slopes.h"

namespace qv::aiq::af {
namespace {

// The vote moves by one a frame, so on its way out from 0 it cannot skip this value, which
// decide() compares for equality.
constexpr int kDecisiveVote = 2;

// ---- The vote

bool uphillTowardsMacroInVideo(const State& af)
{
    const Census& census = af.census;
    const int enabled = af.trust.enabledCount;
    if (af.scene.brightness < light::kModerate)
        return 3 * census.rising.slight >= enabled || census.rising.over54th > 0 || !nothingCloserInPoorLight(af);
    return census.rising.slight >= af.layout.quarter ||
           (3 * census.falling.over54th < enabled && mayExploreTowardsMacro(af)) || !centreRowFalling(af) ||
           loneRiseIsCredible(af);
}

bool uphillTowardsMacro(const State& af)
{
    if (af.frame.video())
        return uphillTowardsMacroInVideo(af);
    const Census& census = af.census;
    // For stills one window that rises at all is enough. Without a rise the search still goes on
    // from beyond arm's length, if no window fell by a 42nd or no curve has a spread worth the
    // name.
    const bool nothingFell = census.falling.over42nd == 0 || census.spread.over32nd == 0;
    return census.rising.slight > 0 || (nothingFell && af.frame.position < af.lens.atArmsLength()) ||
           !crossHasFallen(af);
}

bool clearFallTowardsInfinity(const State& af)
{
    const Census& census = af.census;
    const ChangeCounts& falling = census.falling;
    const Layout& layout = af.layout;
    if (carries(af, census.fallingFromHigh.over42nd, layout.quarter))
        return true;
    if (census.detail >= SceneDetail::Soft &&
        (carries(af, falling.over32nd, layout.quarter) || carries(af, falling.over42nd, layout.third)))
        return true;
    const bool manyFall = falling.over32nd >= layout.third || 2 * falling.over32nd > af.trust.enabledCount ||
                          falling.over42nd >= layout.half;
    return manyFall && census.rising.over32nd < layout.third && af.frame.position < af.lens.atPercent(60);
}

/// In the overtravel only a rise is a reason to go on.
bool uphillTowardsInfinity(const State& af)
{
    if (clearFallTowardsInfinity(af))
        return false;
    if (af.frame.position >= af.lens.infinity)
        return true;
    const ChangeCounts& rising = af.census.rising;
    if (rising.slight < af.layout.quarter && rising.over54th == 0)
        return false;
    const bool clearRise = rising.over54th > af.layout.quarter || rising.over42nd > 0;
    return !af.frame.video() || (clearRise && af.frame.position >= af.lens.threeFifthsToInfinity());
}

void vote(State& af)
{
    Search& search = af.search;
    if (search.toMacro())
        noteCloseUp(af);
    const bool uphill = search.toMacro() ? uphillTowardsMacro(af) : uphillTowardsInfinity(af);
    search.vote += uphill ? 1 : -1;
    // A total of 0 can come from 1 or from -1, and decide() tells the two apart by this flag.
    search.reversing = !uphill;
}

// ---- Endings

bool sceneIsFlat(const State& af)
{
    const Census& census = af.census;
    const int enabled = af.trust.enabledCount;
    // All three limits must hold: with 12 windows enabled, at most 6 may pass a 24th and at most 3
    // an 18th. A lack of climb makes the scene flat whatever the spread.
    const bool littleSpread = census.spread.over24th < af.layout.half && 2 * census.spread.over24th <= enabled &&
                              4 * census.spread.over18th <= enabled;
    return littleSpread || !carries(af, census.climb.over32nd, af.layout.quarter);
}

void endWithResult(State& af, Status status)
{
    af.command.status = status;
    af.search.noteResult();
}

/// With a result that is a failure if `position` is at an end of the range.
void endJudgedAt(State& af, Position position)
{
    af.search.rangeEnd = rangeEndAt(af, position);
    endWithResult(af, af.search.rangeEnd == RangeEnd::None ? Status::Focused : Status::Failed);
}

void endWithoutResult(State& af, Status status)
{
    af.command.status = status;
    af.search.referencesDue = false;
    af.search.interrupted = true;
}

/// Another search follows, unless a still capture has no time for one.
void endOnFlatScene(State& af)
{
    endWithoutResult(af, af.stillNearlySpent() ? Status::Failed : Status::Idle);
}

// ---- Turns

void startLegBack(State& af)
{
    af.search.turnRound();
    af.search.startingLeg = true;
}

void goBack(State& af)
{
    startLegBack(af);
    // Takes the last step back, so the new leg starts at a position that the old one has already
    // measured.
    af.moveTo(af.frame.lastPosition);
}

void startAfreshBack(State& af, Position travel)
{
    startLegBack(af);
    af.moveTo(af.ahead(travel));
    af.search.vote = 0;
    // The old trends belong to the other direction and must not count in the new leg.
    for (Window& window : af.windowsInUse())
        window.trend = window.lastTrend = Trend::Flat;
}

void forgetCoarsePeaks(State& af)
{
    af.peaks.coarse = {};
    af.peaks.coarseCount = 0;
}

// ---- Decisions

void afterTwoUphill(State& af)
{
    const Position position = af.frame.position;
    const Position next = nextPosition(af);
    if (af.search.rangeEnd == RangeEnd::Macro && af.search.toMacro()) {
        af.moveTo(position);
        if (sceneIsFlat(af))
            endWithoutResult(af, Status::Idle);
        else
            endWithResult(af, Status::Failed);
    } else if (next >= 1 || af.search.toMacro()) {
        // Below 1 on the way to infinity there is nowhere left to go, and the search ends in one
        // of the branches that follow.
        af.command.status = Status::SecondPhase;
        af.moveTo(next);
    } else if (sceneIsFlat(af)) {
        endOnFlatScene(af);
        af.moveTo(af.lens.infinity);
    } else {
        endWithResult(af, Status::Focused);
        af.moveTo(af.found.best ? af.windows[*af.found.best].a.peak.position : position);
    }
}

void afterTwoDownhill(State& af)
{
    // A second fall on both sides ends the search, so that it does not keep turning.
    if (af.search.look.secondLook) {
        af.moveTo(af.frame.position);
        if (sceneIsFlat(af))
            endOnFlatScene(af);
        else
            endJudgedAt(af, af.frame.position);
    } else if (af.frame.video()) {
        af.moveTo(af.frame.position);
        endWithoutResult(af, Status::FirstPhase);
    } else {
        startAfreshBack(af, af.search.step);
        // This also sets the other flags of the look back to their defaults, so nothing from the
        // first look carries over.
        af.search.look = {.secondLook = true};
        forgetCoarsePeaks(af);
    }
}

bool peakIsCoarse(const State& af, int best)
{
    // With 12 windows past the focus test, up to 4 coarse ones are tolerated in video.
    const bool exception = af.frame.video() && 3 * af.peaks.coarseCount <= af.monitor.seen.passedFocusTest;
    return af.peaks.coarse.has(best) && !exception;
}

bool coarsePeakWillDo(const State& af, int best)
{
    const Position shift = af.windows[best].a.peakShift();
    if (shift >= af.lens.span() / 28)
        return false;
    const bool unsaturated = !af.trust.saturated.has(best) && af.trust.unsaturatedCount > af.layout.third;
    return !af.search.startedNearMacro || (shift < 0 && unsaturated);
}

void afterPassingPeak(State& af)
{
    chooseFinalWindow(af);
    FirstLook& look = af.search.look;
    // A peak is normally seen twice: unless the search went back before or may choose at the turn,
    // it returns to measure the peak again. The same happens when no window was chosen.
    if (!af.found.best || (!look.chooseAtTurn && !look.wentBack)) {
        goBack(af);
        look = {.wentBack = true};
        return;
    }

    const int best = *af.found.best;
    if (peakIsCoarse(af, best)) {
        if (!coarsePeakWillDo(af, best)) {
            goBack(af);
            forgetCoarsePeaks(af);
            return;
        }
    } else if (af.windows[best].netTrend == -2 && af.search.toMacro()) {
        goBack(af);
        return;
    }
    endJudgedAt(af, af.command.target);
    moveToChosenPeak(af);
}

void atEndOfRange(State& af)
{
    if (af.search.look.walkingFast) {
        // Fast steps may have jumped over the peak, so reaching the end is no verdict yet. With
        // the flag cleared, the next arrival ends the search.
        startAfreshBack(af, stride(af.search.step));
        af.search.look.walkingFast = false;
        return;
    }
    // A distant subject is in focus at infinity, but one that still sharpens at the macro end may
    // lie closer than the lens can reach; hence the two verdicts.
    const bool atMacro = af.search.rangeEnd == RangeEnd::Macro;
    af.moveTo(atMacro ? af.frame.position : af.lens.lowest);
    if (sceneIsFlat(af))
        endOnFlatScene(af);
    else
        endWithResult(af, atMacro ? Status::Failed : Status::Focused);
}

bool seenEnough(const State& af)
{
    const Search& search = af.search;
    // The comparison below holds when the lens is heading for the end on its own side of this
    // mark: at 30 per cent towards infinity, or at 70 towards macro.
    const bool distant = af.frame.position < af.lens.atPercent(42);
    return search.look.chooseAtTurn && (distant == search.toInfinity() || af.frame.video() ||
                                        (search.look.contrastSeen && af.trust.enabledCount > af.layout.half));
}

void endOnKeptPeak(State& af)
{
    if (af.peaks.kept) {
        af.moveTo(af.peaks.kept->position);
        af.found.best.reset();
    }
    // Set here as well, since without a kept peak no moveTo has run.
    af.command.move = true;
    if (sceneIsFlat(af))
        endOnFlatScene(af);
    else
        endJudgedAt(af, af.command.target);
}

bool curvesShowContrast(const State& af)
{
    const Census& census = af.census;
    const int enabled = af.trust.enabledCount;
    // Of 15 windows, 12 enabled are enough. Then at least 5 must have a spread over a 24th of
    // their maximum, 7 a spread over a 32nd and 4 a climb over a 32nd.
    const bool enoughWindows = 5 * enabled >= 4 * af.layout.count || (enabled > af.layout.half && af.frame.forStills());
    return enoughWindows && 3 * census.spread.over24th > enabled && 2 * census.spread.over32nd > enabled &&
           3 * census.climb.over32nd >= enabled;
}

void afterRegainingSlope(State& af)
{
    Search& search = af.search;
    if ((search.toInfinity() && af.frame.position < af.lens.nearLowest()) || search.rangeEnd == RangeEnd::Macro) {
        atEndOfRange(af);
    } else if (seenEnough(af)) {
        endOnKeptPeak(af);
    } else {
        af.moveTo(nextPosition(af));
        search.look.walkingFast = false;
        // From now on a fall makes runFirstPhase choose a window and keep it, and afterPassingPeak
        // may end the search without going back.
        search.look.chooseAtTurn = true;
        search.look.contrastSeen = search.look.contrastSeen || curvesShowContrast(af);
        search.startingLeg = true;
    }
}

/// Whether a search that stops without a result should take back its last step.
bool lastStepWasWasted(const State& af)
{
    const Search& search = af.search;
    if (search.toInfinity())
        return af.frame.position <= std::min(af.lens.infinity, af.lens.halfwayToInfinity());
    // Votes of -1, 1 and 2 take the step back and -2 does not; at 0 it depends on whether the last
    // vote was down.
    return search.vote == 0 ? search.reversing : search.vote >= -1 && search.vote <= kDecisiveVote;
}

void afterInterruption(State& af)
{
    Search& search = af.search;
    const Frame& frame = af.frame;
    Status& status = af.command.status;
    if (frame.video()) {
        glideBack(af);
        status = search.referencesDue ? Status::Focused : Status::Idle;
    } else if (search.referencesDue) {
        status = Status::Failed;
        af.moveTo(frame.lastPosition);
    } else if (af.stillNearlySpent()) {
        status = Status::Failed;
        af.moveTo(frame.position);
    } else if (search.inconclusive > kInconclusiveLimit + 1) {
        // After this many inconclusive searches a failure is noted as the result, where Idle would
        // let yet another one follow.
        endWithResult(af, Status::Failed);
        af.moveTo(frame.lastPosition);
    } else {
        status = Status::Idle;
        af.moveTo(lastStepWasWasted(af) ? frame.lastPosition : frame.position);
    }
}

void decide(State& af)
{
    const Search& search = af.search;
    if (search.interrupted)
        afterInterruption(af);
    else if (search.vote == kDecisiveVote)
        afterTwoUphill(af);
    else if (search.vote == -kDecisiveVote)
        afterTwoDownhill(af);
    else if (search.vote == 0 && search.reversing)
        afterPassingPeak(af);
    else if (search.vote == 0)
        afterRegainingSlope(af);
}

void keepChoice(State& af)
{
    // Cleared first, so that a turn without a best window does not leave the peak of an earlier
    // turn behind.
    af.peaks.kept.reset();
    if (af.found.best)
        af.peaks.kept = Peaks::Kept{*af.found.best, af.chosenPeak().position};
}

} // namespace

void runFirstPhase(State& af)
{
    Search& search = af.search;
    vote(af);
    search.interrupted = searchAborted(af);

    if (search.startingLeg && !search.interrupted) {
        // Turning comes before the next position is worked out, so that the lens moves along the
        // new direction.
        if (search.reversing)
            search.turnRound();
        af.moveTo(nextPosition(af));
        search.startingLeg = false;
    } else {
        decide(af);
    }

    // Holds only if the search goes on after a fall. The choice reads the curves, so it has to
    // come before rebaseCurves.
    if (search.reversing && af.command.status == Status::FirstPhase) {
        if (search.look.chooseAtTurn) {
            chooseFinalWindow(af);
            keepChoice(af);
        }
        rebaseCurves(af);
    }
}

} // namespace qv::aiq::af

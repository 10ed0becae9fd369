/*
 * Runs one frame of the second phase: it checks whether the search must be broken off, asks the
 * judge for the present direction for a Verdict, and then moves on, turns or finishes. A judge
 * weighs whether the curves have stopped rising or begun to fall, and whether the peaks found will
 * do or the lens must come back for a second pass, marked by `refining`. `interrupted` and
 * `referencesDue` carry the outcome to finishSearch(), which sends the lens to a peak or retreats.
 * Judges may set flags as they go, so they are called once per frame.
 */
#include "aiq/af/second_phase.h"

#include "aiq/af/final_window.h"
#include "aiq/af/lens_steps.h"
#include "aiq/af/peak_tracking.h"
#include "aiq/af/search_abort.h"
#include "aiq/af/slopes.h"

namespace qv::aiq::af {
namespace {

enum class Verdict {
    GoOn,
    Turn,
    TurnNearPeak,   ///< and keep the steps short
    End,            ///< choose the final window
    StopWithResult, ///< take the best window as it stands
    StopWithoutResult
};

bool enoughUnsaturated(const State& af)
{
    return af.trust.unsaturatedCount > af.layout.third;
}

/// In video: the lens is just past the peaks of more than `quorum` windows, or not far past most of them.
bool justPastManyPeaks(const State& af, int quorum)
{
    return af.trust.enabledCount > af.layout.twoThirds && enoughUnsaturated(af) &&
           (af.found.justPassed > quorum || af.found.recentlyPassed > af.layout.half);
}

bool secondPassConfirms(const State& af)
{
    return af.search.refining && af.found.confirmed > af.layout.quarter;
}

// ---- Towards macro: first whether the rise is over, then what to make of it

bool centreRowStillClimbs(const State& af)
{
    const auto climbs = [&](int index) {
        const Curve& a = af.windows[index].a;
        return holdsUp(af, index) && a.climb >= a.max / 32;
    };
    // A window beside the centre must also have climbed by a 32nd of its maximum, 20 for a maximum
    // of 640; the centre window need only hold up.
    return holdsUp(af, af.layout.centre) || climbs(af.layout.left) || climbs(af.layout.right);
}

bool riseIsOverInVideo(const State& af)
{
    const ChangeCounts& rising = af.census.rising;
    // Poor light tolerates no rise of a 54th and has its own test for something closer; the checks
    // on exploring and on a lone rise apply from a brightness of 150 up.
    if (af.scene.brightness < light::kModerate)
        return rising.slight < af.layout.third && rising.over54th == 0 && nothingCloserInPoorLight(af);
    const bool exploring = af.census.falling.over54th < af.trust.enabledCount / 3 && mayExploreTowardsMacro(af);
    return rising.slight < af.layout.quarter && !exploring && !centreRowStillClimbs(af) &&
           !(loneRiseIsCredible(af) && rising.slight >= 2);
}

bool riseTowardsMacroIsOver(const State& af)
{
    const Census& census = af.census;
    const Position position = af.frame.position;
    // Level curves alone do not end the rise: some window must fall by a 32nd or show a spread of
    // an 18th, as a sign that there was a peak at all.
    const bool nothingRises = census.rising.slight == 0 && (census.falling.over32nd > 0 || census.spread.over18th > 0);
    const bool closeEnough =
        position > af.lens.atPercent(42) || (position > af.lens.atPercent(35) && af.frame.preview());
    const bool fallingCloseUp = position > af.lens.atPercent(70) && census.rising.over54th == 0 &&
                                !af.search.refining && census.falling.over32nd >= af.layout.quarter &&
                                census.drop.over18th > 0;
    return (nothingRises && (crossHasFallen(af) || closeEnough)) || af.search.rangeEnd == RangeEnd::Macro ||
           fallingCloseUp || (af.frame.video() && riseIsOverInVideo(af));
}

bool bestPeakNeedsSecondPass(const State& af)
{
    // Only a first pass can ask for this, or a saturated best window would make the lens turn
    // again and again.
    if (af.search.refining || !af.found.best)
        return false;
    if (af.trust.saturated.has(*af.found.best) || af.found.steep.has(*af.found.best))
        return true;
    const Census& census = af.census;
    const int quarter = af.layout.quarter;
    const bool manyFell = census.drop.over24th > quarter || 3 * census.drop.over24th > af.trust.enabledCount ||
                          carries(af, census.falling.over42nd, quarter);
    return af.region.fromCaller && manyFell && census.rising.over54th == 0 && census.rising.slight < quarter &&
           centreRowFalling(af);
}

/// Few curves climbed to their peaks. A consistent second pass in video is content with less.
bool climbedTooLittle(const State& af)
{
    const int quarter = af.layout.quarter;
    // With a quarter of 4, a first pass needs 5 windows that climbed; here 4 that climbed, or 4
    // peaks found, are enough.
    if (af.frame.video() && af.search.refining && af.trust.newSuspects < quarter)
        return af.found.climbed < quarter && af.found.count() < quarter;
    return af.found.climbed <= quarter;
}

bool peaksLieTooFarBehind(const State& af)
{
    return af.found.recentlyPassed < af.layout.quarter && af.found.justPassed < 2 &&
           (!af.search.refining || af.trust.saturated.count() > af.layout.quarter);
}

Verdict judgePeakTowardsMacro(const State& af)
{
    const Layout& layout = af.layout;
    const Search& search = af.search;
    const int enabled = af.trust.enabledCount;
    const bool video = af.frame.video();

    // These endings come before bestPeakNeedsSecondPass(), so a saturated or steep best window
    // does not send the lens back when every enabled window has its peak.
    if (video && enabled > layout.threeQuarters) {
        if (af.found.count() == enabled && af.frame.position < af.lens.at950mm)
            return Verdict::End;
        if (secondPassConfirms(af) && enoughUnsaturated(af))
            return Verdict::StopWithResult;
    }
    if (bestPeakNeedsSecondPass(af))
        return Verdict::Turn;

    // Curves still rising at the macro end have no peak behind them, so the two tests that count
    // passed peaks are skipped and the climb is judged instead.
    const bool risingAtEnd = search.rangeEnd == RangeEnd::Macro && af.census.rising.slight > 0;
    if (!risingAtEnd && climbedTooLittle(af))
        return Verdict::Turn;
    if (risingAtEnd && af.census.climb.over18th < layout.quarter) {
        // From the fifth frame of the phase on, a second pass over a scene with little detail
        // settles for what it has, rather than turning once more.
        const bool hopeless =
            search.refining && af.census.detail < SceneDetail::Average && search.secondPhaseFrames >= 5;
        return hopeless ? Verdict::StopWithResult : Verdict::Turn;
    }

    if ((video && justPastManyPeaks(af, layout.third)) || (search.refining && af.found.best))
        return Verdict::End;
    if (!risingAtEnd && peaksLieTooFarBehind(af))
        return Verdict::Turn;
    const bool credible = enabled > layout.half || af.census.climb.over7th > 0 || (video && enabled >= layout.half);
    return credible ? Verdict::End : Verdict::Turn;
}

void markRisingAtMacroEnd(State& af)
{
    // Must run before turn(), whose rebaseCurves() prepares the curves for the next pass.
    for (int i = 0; i < af.layout.count; ++i) {
        if (af.trust.enabled.has(i) && af.windows[i].a.rising())
            af.peaks.risingAtMacroEnd.add(i);
    }
}

Verdict judgeTowardsMacro(State& af)
{
    if (!riseTowardsMacroIsOver(af)) {
        // Level curves beyond 42 percent shorten the steps from here on, though the direction
        // stays.
        const bool levelSoFar = af.census.climb.over32nd < af.layout.quarter && af.census.spread.over18th == 0;
        if (levelSoFar && af.frame.position > af.lens.atPercent(42))
            af.search.nearLastPeak = true;
        return Verdict::GoOn;
    }
    const Verdict verdict = judgePeakTowardsMacro(af);
    if (verdict == Verdict::Turn && af.search.rangeEnd == RangeEnd::Macro)
        markRisingAtMacroEnd(af);
    return verdict;
}

// ---- Towards infinity: first whether the curves fall, then whether to turn

/// Among windows that are mostly unsaturated, many with high contrast fall.
bool highContrastFalls(const State& af)
{
    const ChangeCounts& falling = af.census.fallingFromHigh;
    return carries(af, af.trust.unsaturatedCount, af.layout.third) &&
           (carries(af, falling.over42nd, af.layout.quarter) || falling.over32nd >= af.layout.quarter);
}

bool manyWindowsFall(const State& af)
{
    const ChangeCounts& falling = af.census.falling;
    const Layout& layout = af.layout;
    // A scene with some detail and enough unsaturated windows is believed sooner: with a quarter
    // of 4, four windows falling by a 32nd will do, where the test below asks for five or for half
    // of those enabled.
    if (af.census.detail >= SceneDetail::Soft && carries(af, af.trust.unsaturatedCount, layout.third) &&
        (highContrastFalls(af) || falling.over32nd >= layout.quarter || carries(af, falling.over42nd, layout.quarter)))
        return true;
    return falling.over32nd > layout.quarter || 2 * falling.over32nd >= af.trust.enabledCount ||
           carries(af, falling.over42nd, layout.third);
}

bool nothingLeftInOvertravel(const State& af)
{
    const ChangeCounts& rising = af.census.rising;
    const int quarter = af.layout.quarter;
    if (!af.found.best)
        return rising.over54th <= quarter && rising.over42nd == 0 && af.frame.video();
    // Of 9 enabled windows in a larger layout, 4 candidates will do (3 * 4 > 9), but a preview
    // asks for 5 (2 * 5 >= 9).
    const int candidates = af.peaks.candidates.count();
    const int enabled = af.trust.enabledCount;
    return candidates > quarter || 2 * candidates >= enabled || (3 * candidates > enabled && !af.frame.preview()) ||
           rising.over54th <= quarter;
}

/// The bottom row is likely the ground in front of the subject.
bool subjectClimbedAndPeaked(const State& af)
{
    const FramePeaks& found = af.found;
    const int quarter = af.layout.quarter;
    const bool manyPeaked = (found.climbed >= quarter && af.census.detail >= SceneDetail::Average) ||
                            carries(af, found.climbed, quarter) || found.passedBeyondInfinity >= quarter ||
                            3 * found.passedBeyondInfinity > af.trust.enabledCount;
    return manyPeaked && found.climbedInUpperRows > 0;
}

bool fallsTowardsInfinity(State& af)
{
    const Position position = af.frame.position;
    // On a first pass that began near macro, the mere number of falling curves is not yet taken
    // for the end while the lens is closer than 950 mm; in video this holds only closer than 500
    // mm.
    const bool comingFromCloseUp = !af.search.refining && af.search.startedNearMacro && position > af.lens.at950mm &&
                                   !(af.frame.video() && position <= af.lens.at500mm);
    // Another step as long as the last would reach zero or go below it: at position 30 after a
    // step of 40 there is no room left, so the way counts as ended.
    if ((!comingFromCloseUp && manyWindowsFall(af)) || af.frame.lastStep() >= position)
        return true;
    if (position < af.lens.halfwayToInfinity() && af.found.count() > 0) {
        // With both flags set, the verdict End skips chooseFinalWindow(), and finishSearch() goes
        // straight to finishWithResult().
        if (af.frame.video()) {
            af.search.interrupted = true;
            af.search.referencesDue = true;
        }
        return true;
    }
    return (position < af.lens.infinity && nothingLeftInOvertravel(af)) || subjectClimbedAndPeaked(af);
}

bool manyCurvesDroppedInVideo(const State& af)
{
    const CurveCounts& drop = af.census.drop;
    const Layout& layout = af.layout;
    const int enabled = af.trust.enabledCount;
    const Window& centre = af.windows[layout.centre];
    // The centre tips the balance when exactly a quarter of the windows dropped by an 18th. With a
    // maximum of 720, a drop above 40 or a fall above 22 counts.
    const bool centreDropped = !af.trust.saturated.has(layout.centre) &&
                               (centre.drop > centre.a.max / 18 || centre.a.fall > centre.a.max / 32);
    return drop.over18th > layout.quarter || (drop.over18th >= layout.quarter && centreDropped) ||
           3 * drop.over18th >= enabled || 2 * drop.over24th >= enabled || drop.over24th > layout.third;
}

/// On the first pass, falling curves mean a subject behind the lens, nearer than whatever still rises.
bool nearerSubjectBehind(const State& af)
{
    const ChangeCounts& falling = af.census.falling;
    const Layout& layout = af.layout;
    const Observation& before = af.monitor.seen;
    const int enabled = af.trust.enabledCount;
    const bool stillInHaste = af.stillHalfSpent() && af.scene.brightness < light::kDaylight;
    // Nothing is looked for behind a lens that is already at 100 mm or closer, and a still in
    // haste turns back for this reason only from a brightness of 1801 up.
    if (af.search.refining || af.frame.position >= af.lens.at100mm || stillInHaste)
        return false;

    const bool nearSubjectLeft = before.blurrier.drastic > layout.quarter && before.sharper.drastic < layout.quarter;
    const bool mostlySaturated = !enoughUnsaturated(af) && enabled > layout.third;
    // Three grades, here by share of the enabled windows alone: of 12, some is 5 falling by a
    // 32nd, more is 6 and many is 7. The weaker the grade, the more else must hold: many needs no
    // detail, more needs it, and some is also void when `nearSubjectLeft` or `mostlySaturated`
    // holds.
    const bool someFall = falling.over32nd >= layout.quarter || 3 * falling.over32nd > enabled ||
                          carries(af, falling.over42nd, layout.quarter);
    const bool moreFall = falling.over32nd > layout.quarter || 2 * falling.over32nd >= enabled;
    const bool manyFall = falling.over32nd >= layout.third || 2 * falling.over32nd > enabled;
    const bool detailed = af.census.detail >= SceneDetail::Average;
    return (detailed && someFall && !nearSubjectLeft && !mostlySaturated) || highContrastFalls(af) ||
           (detailed && moreFall) || manyFall || (af.frame.video() && manyCurvesDroppedInVideo(af));
}

/// The first pass has come far towards infinity, and the curves have hardly climbed. The further it has come, the
/// more is asked of them.
bool nothingToClimbTowardsInfinity(const State& af)
{
    const Search& search = af.search;
    const CurveCounts& climb = af.census.climb;
    const ChangeCounts& rising = af.census.rising;
    const Layout& layout = af.layout;
    const Position position = af.frame.position;
    // After an inconclusive search the lens must come closer to infinity before a poor climb turns
    // it back, so that it sees more of the range.
    const Position limit = search.inconclusive > 0 ? af.lens.atEighth() : af.lens.atPercent(42);
    if (search.refining || position >= limit)
        return false;

    const bool level = climb.over32nd < layout.quarter && rising.over54th == 0 && rising.slight < layout.half &&
                       !af.monitor.seen.upheaval;
    if (af.frame.video()) {
        return level && (search.inconclusive > 0 || position < af.lens.atPercent(35) ||
                         (!search.reachedCloseUp && search.secondPhaseFrames > 1));
    }
    // Outside video, level curves suffice at once, a shallow climb from the third frame and a
    // gentle one from the fifth.
    const bool shallow =
        search.secondPhaseFrames >= 3 && fallsShort(af, climb.over18th, layout.third) && rising.over42nd < layout.third;
    const bool gentle = search.secondPhaseFrames > 4 && fallsShort(af, climb.over7th, layout.third) &&
                        (rising.over32nd < layout.quarter || fallsShort(af, rising.over42nd, layout.third));
    return level || shallow || gentle;
}

/// A peak that was taken without interpolation is believed if it is distant, or if most windows agree with it.
bool coarsePeakNeedsSecondPass(const State& af, int best)
{
    if (!af.peaks.coarse.has(best))
        return false;
    if (af.search.look.walkingFast)
        return true;
    const Curve& a = af.windows[best].a;
    if (a.peak.position < af.lens.at500mm)
        return false;
    const FramePeaks& found = af.found;
    // The list runs from near to far, so this is how far the nearest peak stands out from the
    // middle one: with 5 peaks, [0] against [2]. On a span of 1000, some 80 units ask for a second
    // pass.
    const Position aheadOfMedian = found.nearestFirst[0].position - found.nearestFirst[found.count() / 2].position;
    return found.count() < af.layout.half ||
           static_cast<float>(aheadOfMedian) >= static_cast<float>(af.lens.span()) * 0.08f || a.peakShift() >= 0;
}

Verdict judgeTowardsInfinity(State& af)
{
    // Asked once and before everything else, because it may set flags in the search.
    const bool falling = fallsTowardsInfinity(af);
    const Position position = af.frame.position;
    const bool firstPass = !af.search.refining;

    if (af.frame.video()) {
        if (falling && justPastManyPeaks(af, af.layout.quarter))
            return Verdict::End;
        if (secondPassConfirms(af) && af.trust.enabledCount > af.layout.half &&
            (enoughUnsaturated(af) || position < af.lens.atPercent(10)))
            return Verdict::StopWithResult;
    }
    if (!(falling && position <= af.lens.at950mm) && nearerSubjectBehind(af))
        return Verdict::Turn;
    if (nothingToClimbTowardsInfinity(af))
        return Verdict::TurnNearPeak;
    if (firstPass && position < af.lens.infinity && af.census.falling.over42nd == 0 &&
        fallsShort(af, af.census.climb.over32nd, af.layout.third))
        return Verdict::Turn;

    if (!falling) {
        // For stills the lens may go on below nearLowest(); the way ends at the latest when
        // fallsTowardsInfinity() finds no room for another step.
        if (position >= af.lens.nearLowest() || af.frame.forStills())
            return Verdict::GoOn;
        return firstPass ? Verdict::Turn : Verdict::StopWithoutResult;
    }
    return firstPass && af.found.best && coarsePeakNeedsSecondPass(af, *af.found.best) ? Verdict::Turn : Verdict::End;
}

// ---- Endings

void finishWithResult(State& af)
{
    // An end of the range reports failure even where a peak was found; the lens is still sent to
    // that peak.
    af.command.status = af.search.rangeEnd == RangeEnd::None ? Status::Focused : Status::Failed;
    if (af.found.best)
        moveToChosenPeak(af);
    else if (af.frame.video() && af.search.toInfinity())
        glideBack(af);
    else
        af.moveTo(af.frame.position);
}

void settleStatusWithoutResult(State& af)
{
    const bool viewfinderStill =
        af.frame.still() && af.frame.streamKind == FrameKind::Viewfinder && !af.region.fromCaller;
    if (af.stillNearlySpent() || viewfinderStill) {
        af.command.status = Status::Failed;
    } else if (af.search.inconclusive > kInconclusiveLimit) {
        af.command.status = Status::Failed;
        af.search.noteResult();
    } else {
        af.command.status = Status::Idle;
    }
}

/// Without a result, video drifts towards the distance.
void retreatInVideo(State& af)
{
    Search& search = af.search;
    const Position position = af.frame.position;
    if (search.toInfinity()) {
        // Below infinity the distance lies towards macro, so the lens has to turn to get there.
        if (position <= af.lens.infinity)
            search.turnRound();
        glideOn(af, 1);
    } else if (search.refining) {
        search.turnRound();
        glideOn(af, 6);
    } else if (position >= af.lens.at1200mm) {
        search.turnRound();
        glideOn(af, position >= af.lens.at950mm && af.scene.brightness <= light::kBright ? 3 : 1);
    } else {
        af.moveTo(position);
    }
}

void retreat(State& af)
{
    const Position position = af.frame.position;
    if (af.search.toInfinity() && position >= af.lens.infinity) {
        // A failed search closer than 500 mm sends the lens to infinity; otherwise it stays where
        // it is.
        af.moveTo(af.command.status == Status::Failed && position > af.lens.at500mm ? af.lens.infinity : position);
        return;
    }
    if (af.search.toMacro() && af.search.refining)
        af.search.turnRound();
    af.moveTo(af.frame.lastPosition);
}

void finishSearch(State& af)
{
    Search& search = af.search;
    // An interrupted search has had its outcome noted already, by searchAborted() or by whoever
    // interrupted it, so it is not noted a second time.
    if (!search.interrupted)
        search.noteResult();
    if (search.referencesDue) {
        finishWithResult(af);
        return;
    }
    settleStatusWithoutResult(af);
    if (af.frame.video())
        retreatInVideo(af);
    else
        retreat(af);
}

void turn(State& af)
{
    af.search.turnRound();
    af.search.refining = true;
    af.search.reversing = true;
    rebaseCurves(af);
}

} // namespace

void runSecondPhase(State& af)
{
    Search& search = af.search;
    noteCloseUp(af);
    search.interrupted = searchAborted(af);
    if (search.interrupted) {
        finishSearch(af);
        return;
    }

    // Cleared only after searchAborted(), which still needs it on the frame that follows a turn.
    search.reversing = false;
    switch (search.toMacro() ? judgeTowardsMacro(af) : judgeTowardsInfinity(af)) {
    case Verdict::TurnNearPeak:
        search.nearLastPeak = true;
        [[fallthrough]];
    case Verdict::Turn:
        // The turn must precede nextPosition(), so that the step leads the new way.
        turn(af);
        [[fallthrough]];
    case Verdict::GoOn:
        af.moveTo(nextPosition(af));
        return;
    case Verdict::End:
        if (!search.interrupted)
            chooseFinalWindow(af);
        break;
    case Verdict::StopWithResult:
        search.interrupted = true;
        search.noteResult();
        break;
    case Verdict::StopWithoutResult:
        search.giveUp();
        break;
    }
    finishSearch(af);
}

} // namespace qv::aiq::af

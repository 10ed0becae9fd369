/*
 * Starts a search by planning its direction and step, commanding the first move and clearing what
 * the last search left behind, then advances it frame by frame. Each further frame updates the
 * curves of the enabled windows, grades the scene and may feed the last move to the learner, and
 * only then lets the phase named by the status decide. The functions share State, so their order
 * counts: the plan is read from the old curves before they are flattened, and the phases rely on
 * the last direction and the range end set earlier in the frame.
 */
#include "aiq/af/search.h"

#include "aiq/af/first_phase.h"
#include "aiq/af/lens_learning.h"
#include "aiq/af/lens_steps.h"
#include "aiq/af/peak_tracking.h"
#include "aiq/af/second_phase.h"
#include "aiq/af/window_trend.h"
#include "aiq/af/window_update.h"

namespace qv::aiq::af {
namespace {

constexpr int kSceneChangeSpoilingMeasurement = 12;

// ---- The first step

/// In video: the last search had no result, and the curves fell as it went towards macro.
bool lastSearchFellTowardsMacro(const State& af)
{
    const CurveCounts& dropped = af.census.dropTowardsMacro;
    return af.frame.video() && af.search.inconclusive > 0 && af.frame.position >= af.lens.atPercentOfSpan(35) &&
           (dropped.over24th > af.layout.third || dropped.over32nd >= af.layout.twoThirds);
}

/// The last search had no result on much the same scene, and did not look close up.
bool closeUpUnexplored(const State& af)
{
    const Curve& centre = af.windows[af.layout.centre].a;
    // Much the same means from three quarters to four thirds of the old maximum: with a maximum of
    // 400, the centre value may lie between 300 and 533.
    return af.search.inconclusive > 0 && af.frame.position <= af.lens.atPercentOfSpan(62) &&
           !af.search.reachedCloseUp && 4 * centre.value >= 3 * centre.max && 3 * centre.value <= 4 * centre.max;
}

/// Sets the direction, and returns the length of the first step.
Position setOut(State& af)
{
    Search& search = af.search;
    const Position position = af.frame.position;
    // This return leaves `startedNearMacro` and `reachedCloseUp` as the last search had them, and
    // resetSearch() carries them on.
    if (lastSearchFellTowardsMacro(af)) {
        search.direction = Direction::ToInfinity;
        return stride(search.step);
    }

    bool singleStep = singleStepsSuffice(af, contrast::kStrong);
    if (position <= af.lens.atPercentOfSpan(35)) {
        search.direction = Direction::ToMacro;
        search.startedNearMacro = position >= af.lens.atPercentOfSpan(15);
        singleStep = singleStep && !af.monitor.fewSteadyWindows && position >= af.lens.infinity;
    } else if (closeUpUnexplored(af)) {
        search.direction = Direction::ToMacro;
        search.startedNearMacro = true;
        singleStep = false;
    } else {
        search.direction = Direction::ToInfinity;
        search.startedNearMacro = true;
        search.reachedCloseUp = position > af.lens.atPercentOfSpan(62);
    }
    return singleStep ? search.step : stride(search.step);
}

// ---- A fresh state

void resetCurves(State& af)
{
    const Peak anywhere{af.frame.position, 0, af.optics.highestPosition};
    for (Window& window : af.windowsInUse()) {
        for (Curve* curve : {&window.a, &window.b}) {
            curve->max = curve->min = curve->value;
            curve->climb = 0;
            curve->peak = curve->previousPeak = anywhere;
        }
        window.searchMax = window.lastTop = window.a.value;
        window.gain = window.drop = window.gainBeforeTurn = window.dropBeforeTurn = 0;
        window.trend = window.lastTrend = Trend::Flat;
        window.netTrend = 0;
    }
}

void resetSearch(State& af)
{
    const Search& planned = af.search;
    // The right side is complete before the assignment, so `planned` still reads the old search.
    // Fields not named here go back to their defaults; `inconclusive` is kept because it counts
    // across searches.
    af.search = Search{.direction = planned.direction,
                       .step = planned.step,
                       .startingLeg = true,
                       .look = {.walkingFast = true},
                       .startedNearMacro = planned.startedNearMacro,
                       .reachedCloseUp = planned.reachedCloseUp,
                       .inconclusive = planned.inconclusive};
    af.peaks = {};
    af.glide.active = false;
    af.trust.saturated = {};
    af.trust.suspect = {};
    af.scene.compensating = false;
    af.command.finalReached = false;
    af.command.status = Status::FirstPhase;
}

// ---- Learning

bool stepIsMeasurable(const State& af)
{
    const Level lightNeeded = af.command.status == Status::FirstPhase ? light::kDark : light::kDim;
    // The difference is signed: in video only a move towards macro, and longer than one step, is
    // measured.
    return af.scene.change < kSceneChangeSpoilingMeasurement && af.scene.brightness >= lightNeeded &&
           (!af.frame.video() || af.frame.position - af.frame.lastPosition > af.search.step);
}

/// Over the enabled windows, from 1 to 100.
int largestChangePercent(const State& af)
{
    Level largest = 1;
    for (int i = 0; i < af.layout.count; ++i) {
        const Curve& a = af.windows[i].a;
        // At least 1 keeps the divisor above zero. A value that went from 150 to 200 changed by
        // 100 * 50 / 200 = 25 percent.
        if (af.trust.enabled.has(i) && a.value >= 1)
            largest = std::max(largest, 100 * std::abs(a.value - a.previous) / std::max(a.value, a.previous));
    }
    return static_cast<int>(largest);
}

} // namespace

void startSearch(State& af)
{
    const Observation& seen = af.monitor.seen;
    // With 9 windows, 6 steady ones are few (24 < 27) and 7 are not. This and the step must be set
    // before setOut() reads them.
    af.monitor.fewSteadyWindows = 4 * std::min(seen.steadyBrightness, seen.steadyFocus) < 3 * af.layout.count;
    af.search.step = searchStep(af);
    af.command.move = true;
    if (seen.upheaval && !lastSearchFellTowardsMacro(af))
        return;

    // Must come before resetCurves(): it compares the centre curve with its old maximum, which is
    // then overwritten with the current value.
    const Position firstStep = setOut(af);
    af.moveTo(af.ahead(firstStep));
    resetCurves(af);
    resetSearch(af);
}

void continueSearch(State& af, LensLearning* learning)
{
    const bool firstPhase = af.command.status == Status::FirstPhase;
    if (!firstPhase)
        countUp(af.search.secondPhaseFrames);

    for (int i = 0; i < af.layout.count; ++i) {
        if (af.trust.enabled.has(i) && followTrend(af, i))
            trackPeak(af, i);
    }
    gradeSceneDetail(af);
    if (learning && stepIsMeasurable(af))
        learning->measureMove(af.lens, af.frame.lastPosition, af.frame.position, largestChangePercent(af));

    // Noted before the phase runs, since that may turn the search round.
    af.search.lastDirection = af.search.direction;
    af.search.rangeEnd = rangeEndAt(af, af.frame.position);
    if (firstPhase)
        runFirstPhase(af);
    else
        runSecondPhase(af);
}

} // namespace qv::aiq::af

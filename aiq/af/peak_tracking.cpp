/*
 * Follows the two curves of a window frame by frame and estimates where they peak. While a curve
 * climbs to new maxima its peak travels with the lens; the first fall from the maximum fixes the
 * peak by interpolation, gives it a bracket and makes the window a candidate, until a later rise
 * withdraws that. trackPeak then feeds the rise and fall counts, offers candidates to admission
 * and counts the peaks passed. It reads values, trends and history that must already be those of
 * the current frame. At a turn, rebaseCurves hands the finished pass over as the yardstick for the
 * next.
 */
#include "aiq/af/peak_tracking.h"

#include "aiq/af/peak_admission.h"
#include "common/numeric.h"

#include <cmath>

namespace qv::aiq::af {
namespace {

/// Values within 1 / 68 of each other are equally sharp. A bracket spans the positions that may be as sharp as the
/// peak.
constexpr int kEquallySharp = 68;

// ---- Brackets

/// The end of a bracket that the lens came from, and the end that it is heading for.
Position& endBehind(Peak& peak, const Search& search)
{
    // Positions grow towards macro, so a lens bound for macro comes from the low end. A reference
    // is returned because callers also write the end through it.
    return search.toMacro() ? peak.low : peak.high;
}

Position& endAhead(Peak& peak, const Search& search)
{
    return search.toMacro() ? peak.high : peak.low;
}

/// The travel over which a curve changes by no more than counts as equally sharp. The filters round differently.
Position travelByTolerance(Position travel, Level value, Level change)
{
    return boundedPosition(travel * (value / kEquallySharp) / change);
}

Position travelByProduct(Position travel, Level value, Level change)
{
    // Dividing by the constant later keeps a remainder that the other variant discards. For a
    // travel of 20, a value of 1000 and a change of 14, this gives 20000 / 68 = 294 and then 21,
    // the other 20 * 14 / 14 = 20.
    return boundedPosition(travel * value / kEquallySharp / change);
}

bool stepBeforeWentSameWay(const State& af)
{
    // This is the step before the latest one. Just after a turn it ran the other way, and a
    // position from before the turn cannot serve as a point behind the lens.
    const Position step = af.frame.positionBefore(1) - af.frame.positionBefore(2);
    return af.search.toMacro() ? step > 0 : step < 0;
}

/// On a curve that hardly rises, the peak may lie as far back as the curve has been level.
Position startOfPlateau(const State& af, Level riseInTwoSteps, Level value)
{
    const Frame& frame = af.frame;
    // For a value of 680, a rise below 10 reaches back two steps and one of 12 or more a single
    // step; 10 or 11 lands between them.
    if (riseInTwoSteps < value / kEquallySharp)
        return frame.positionBefore(2);
    if (riseInTwoSteps >= value / 54)
        return frame.lastPosition;
    const Position halfStep = std::abs(frame.positionBefore(1) - frame.positionBefore(2)) >> 1;
    return advance(frame.lastPosition, opposite(af.search.direction), halfStep);
}

void bracketUpToLens(const State& af, Peak& peak, Position reach)
{
    endBehind(peak, af.search) = af.ahead(-reach);
    endAhead(peak, af.search) = af.frame.position;
}

void includeLastPosition(const State& af, Peak& peak)
{
    // The highest value was measured at the last position, so the bracket has to contain it even
    // if interpolation and rounding have moved an end past it.
    peak.low = std::min(peak.low, af.frame.lastPosition);
    peak.high = std::max(peak.high, af.frame.lastPosition);
}

/// The end behind follows the interpolation; the end ahead lies `reach` beyond the peak, or at the lens on a plateau.
void bracketAroundPeak(const State& af, Curve& curve, Position reach)
{
    Peak& peak = curve.peak;
    const bool plateau = curve.fall < curve.value / kEquallySharp;
    endAhead(peak, af.search) = plateau ? af.frame.position : advance(peak.position, af.search.direction, reach);
    Position& behind = endBehind(peak, af.search);
    // The end behind was set during the rise and now shifts as far as interpolation moved the peak
    // from the last position. With the end at 80, the last position at 100 and the peak at 96, it
    // becomes 76. The peak must therefore be set before this runs.
    behind = boundedPosition(behind + peak.position - af.frame.lastPosition);
}

// ---- Peaks

Position interpolatePeak(State& af, int index, const Curve& curve)
{
    const Frame& frame = af.frame;
    const Position top = frame.positionBefore(1);
    if (af.search.look.walkingFast && af.search.startingLeg) {
        af.peaks.coarse.add(index);
        countUp(af.peaks.coarseCount);
        return top;
    }

    const Level topValue = curve.history.at(frame.number, 1);
    const auto after = static_cast<float>(frame.positionBefore(0) - top);
    const auto before = static_cast<float>(frame.positionBefore(2) - top);
    const auto lossAfter = static_cast<float>(topValue - curve.history.at(frame.number, 0));
    const auto lossBefore = static_cast<float>(topValue - curve.history.at(frame.number, 2));
    // The fit needs three positions in travel order and a loss on both sides. The two products in
    // the denominator then have opposite signs, so their difference cannot be zero, and the vertex
    // is a maximum.
    const bool inOrder = stepBeforeWentSameWay(af) && (af.search.toMacro() ? after > 0 : after < 0);
    if (!inOrder || lossAfter <= 0 || lossBefore <= 0)
        return top;
    // The vertex is relative to the middle of the three positions. With steps of 10 towards macro,
    // a loss of 20 before and 40 after, it is (2000 - 4000) / (2 * (200 + 400)) = -1.67, so the
    // peak moves 2 towards the side that lost less.
    const float vertex =
        (lossBefore * after * after - lossAfter * before * before) / (2 * (lossBefore * after - lossAfter * before));
    return top + saturate<Position>(std::round(vertex));
}

bool risesPastPeakB(const State& af, const Curve& b)
{
    // A rise undoes the fall if it is large in itself and makes up over a quarter of the gap to
    // the maximum. For a value of 640 and a rise of 25, the gap must be under 100.
    const auto regains = [&](Level rise) { return rise > b.value / 32 && b.belowMax() < 4 * rise; };
    return regains(b.rise) || regains(b.rise + b.lastRise) || b.belowMax() < b.value / kEquallySharp ||
           std::abs(af.frame.position - b.peak.position) < af.lens.range() / 16 || b.belowMax() < 2 * b.rise;
}

bool risesPastPeakA(const State& af, const Curve& a)
{
    const auto regains = [&](Level rise) { return rise > a.value / 32 && a.belowMax() < 8 * rise; };
    // Below at100mm the curve counts as back at its maximum sooner: a value of 840 may be 34 short
    // there, but 19 from that point on.
    const bool backAtMax = a.belowMax() < a.value / (af.frame.position < af.lens.at100mm ? 24 : 42);
    return regains(a.rise) || regains(a.rise + a.lastRise) || backAtMax ||
           std::abs(af.frame.position - a.peak.position) * 12 < af.lens.range() || a.belowMax() < 4 * a.rise;
}

void followRiseOfB(State& af, int index)
{
    Curve& b = af.windows[index].b;
    if (b.atMax()) {
        b.peak.position = af.frame.position;
        // A value of 680 that rose by 20 over a step of 30 was equally sharp for the last 30 * 10
        // / 20 = 15 positions, so the bracket starts there. A smaller rise is treated as a
        // plateau.
        if (b.rise >= b.value / kEquallySharp)
            bracketUpToLens(af, b.peak, travelByTolerance(af.frame.lastStep(), b.value, b.rise));
        else if (stepBeforeWentSameWay(af))
            endBehind(b.peak, af.search) = startOfPlateau(af, b.value - b.history.at(af.frame.number, 2), b.value);
    }
    if (risesPastPeakB(af, b))
        af.peaks.candidatesB.remove(index);
}

void followFallOfB(State& af, int index)
{
    Curve& b = af.windows[index].b;
    if (af.peaks.candidatesB.has(index) || !b.justLeftMax())
        return;
    b.peak.position = interpolatePeak(af, index, b);
    af.peaks.candidatesB.add(index);

    // On a reversal towards infinity the end ahead is the low one, which the last pass has already
    // bracketed, so it is taken over and not extrapolated from the fall.
    if (af.search.toInfinity() && af.search.reversing && b.fall >= b.value / kEquallySharp)
        b.peak.low = b.previousPeak.low;
    else
        bracketAroundPeak(af, b, travelByProduct(std::abs(af.frame.position - b.peak.position), b.value, b.fall));
    includeLastPosition(af, b.peak);
}

void followRiseOfA(State& af, int index)
{
    Curve& a = af.windows[index].a;
    if (a.atMax()) {
        const bool levellingOff = !a.risesBy(112) && af.search.toMacro() && af.command.status == Status::SecondPhase;
        // A rise this small suggests that the top lies a little behind the lens: at position 300,
        // after a step of 30, the peak is put at 290.
        a.peak.position = af.frame.position - (levellingOff ? af.frame.lastStep() / 3 : 0);
        if (a.rise >= a.value / kEquallySharp)
            bracketUpToLens(af, a.peak, travelByProduct(af.frame.lastStep(), a.value, a.rise));
        else if (stepBeforeWentSameWay(af))
            endBehind(a.peak, af.search) = startOfPlateau(af, a.rise + a.lastRise, a.value);
        else
            endBehind(a.peak, af.search) = af.frame.lastPosition;
    }

    Peaks& peaks = af.peaks;
    if (risesPastPeakA(af, a))
        peaks.candidates.remove(index);
    // This has to follow the removal above, because a coarse mark is lifted only from a window
    // that is no longer a candidate.
    if (peaks.coarse.has(index) && af.search.look.walkingFast && !peaks.candidates.has(index)) {
        peaks.coarse.remove(index);
        --peaks.coarseCount;
    }
}

bool fellSteeply(const State& af, const Window& window)
{
    const Curve& a = window.a;
    const float steepFall = static_cast<float>(a.max) * 0.32f / af.lens.positionWeight(a.peak.position, 0.6f);
    return a.fall > saturate<Level>(steepFall) || window.spread() < (3 * a.fall) >> 2;
}

void followFallOfA(State& af, int index)
{
    Window& window = af.windows[index];
    Curve& a = window.a;
    if (a.belowMax() > a.max / 54)
        af.found.fallen.add(index);

    if (af.peaks.candidates.has(index)) {
        // A candidate gets this mark in a later frame than the one that made it a candidate, and
        // rebaseCurves clears it at the turn.
        if (a.belowMax() > a.max / 48)
            af.peaks.fellAfterPeak.add(index);
    } else if (a.justLeftMax()) {
        // The interpolated position comes first: the steepness limit, the bracket and its reach
        // are all worked out from it.
        a.peak.position = interpolatePeak(af, index, a);
        if (fellSteeply(af, window))
            af.found.steep.add(index);
        bracketAroundPeak(af, a, travelByTolerance(std::abs(af.frame.position - a.peak.position), a.value, a.fall));
        includeLastPosition(af, a.peak);
        af.peaks.candidates.add(index);
    }
}

// ---- Rising and falling windows

bool faintSubjectKnown(const State& af)
{
    return af.region.subjectKnown() && af.census.detail < SceneDetail::Soft;
}

bool riseIsCredible(const State& af, int index)
{
    const Window& window = af.windows[index];
    const Curve& a = window.a;
    const bool keepsUp = a.max > af.census.modestMax >> 1 || a.max > af.census.leadingMax >> 3;
    // The clauses trade contrast for other evidence: good contrast stands alone, low contrast
    // needs a place outside the corners, weak contrast a steep rise and faint contrast a known
    // subject. Towards infinity none of this is asked.
    const bool aboveNoise =
        a.value > contrast::kGood || (a.value > contrast::kLow && !af.layout.corners.has(index)) ||
        (a.value > contrast::kWeak && a.risesBy(48)) ||
        (a.value > contrast::kFaint && faintSubjectKnown(af) && window.lastTrend != Trend::Falling) ||
        (af.command.status == Status::FirstPhase && af.frame.position < af.lens.at300mm && a.risesBy(68)) ||
        af.search.toInfinity();
    return keepsUp && !af.peaks.candidates.has(index) && aboveNoise &&
           (!af.trust.saturated.has(index) || a.risesBy(82));
}

/// Video asks more of a rise, lest the lens wander towards macro on noise.
bool riseCountsInVideo(const State& af, int index)
{
    const Curve& a = af.windows[index].a;
    const Position position = af.frame.position;
    if (af.layout.cross.has(index))
        return position < af.lens.at300mm || a.risesBy(position < af.lens.atPercentOfSpan(42) ? 128 : 96);

    const SceneDetail detail = af.census.detail;
    if (af.search.nearLastPeak)
        return a.risesBy(detail == SceneDetail::Rich ? 112 : 128);
    const bool highContrast = a.value >= contrast::kHigh;
    if (detail == SceneDetail::Rich)
        return a.risesBy(highContrast ? 82 : 96);
    return a.risesBy(detail >= SceneDetail::Average && highContrast ? 96 : 112);
}

void countRising(State& af, int index)
{
    const Curve& a = af.windows[index].a;
    if (!a.rising() || !riseIsCredible(af, index))
        return;
    // The video rule holds back the slight count alone; a credible rise reaches add() regardless.
    af.census.rising.slight += !af.frame.video() || riseCountsInVideo(af, index);
    af.census.rising.add(a.rise, a.value);
}

bool fallIsCredible(const State& af, int index)
{
    const Window& window = af.windows[index];
    const bool outvoted = af.trust.saturated.has(index) && af.trust.unsaturatedCount > af.layout.third;
    // Both filters have to fall, and the brightness change has to stay below 1/18, since a change
    // of light can alter contrast without any help from the lens.
    return !outvoted && !af.peaks.risingAtMacroEnd.has(index) &&
           window.brightness.change < window.brightness.value / 18 && window.a.fallsBy(82) && window.b.fallsBy(96);
}

void countFalling(State& af, int index)
{
    if (!fallIsCredible(af, index))
        return;
    const Window& window = af.windows[index];
    const Curve& a = window.a;
    const bool confirmedByB = window.b.fallsBy(68);
    const bool steadyLight = window.brightness.change < window.brightness.value / 24;

    const auto countInto = [&](ChangeCounts& counts, bool lightAllows32nd) {
        ++counts.slight;
        if (!confirmedByB)
            return;
        // The counts nest: a value of 1000 that fell by 40 enters the first three and misses the
        // last, which starts at about 55.
        counts.over54th += a.fallsBy(54);
        counts.over42nd += a.fallsBy(42);
        counts.over32nd += a.fallsBy(32) && lightAllows32nd;
        counts.over18th += a.fallsBy(18) && steadyLight;
    };
    countInto(af.census.falling, true);
    if (a.value > contrast::kHigh)
        countInto(af.census.fallingFromHigh, steadyLight);
}

// ---- Admission, and what the admitted peaks say

bool strongEnoughToAdmit(const State& af, const Curve& a)
{
    const Census& census = af.census;
    // With a leading maximum of 900, a maximum of 301 keeps up by itself, while 226 to 300 also
    // needs more than low contrast now, unless half the modest maximum is passed.
    const bool keepsUp = a.max > census.modestMax >> 1 ||
                         (a.max > census.leadingMax >> 2 && a.value > contrast::kLow) || 3 * a.max > census.leadingMax;
    return (keepsUp && a.max > contrast::kWeak) || (a.max > contrast::kFaint && faintSubjectKnown(af)) ||
           a.max > contrast::kGood;
}

/// False when the window has no further say in this frame.
bool offerPeak(State& af, int index)
{
    if (!af.peaks.candidates.has(index))
        return !(af.search.refining && af.search.toInfinity()) || checkPeakMove(af, index);
    // The check runs first, so a suspect window can still be dropped for good; one that passes is
    // merely silent in this frame.
    if (!checkCandidate(af, index) || af.trust.suspect.has(index))
        return false;
    if (strongEnoughToAdmit(af, af.windows[index].a)) {
        // Counting comes before admission, so the fall is evidence even if the peak is refused.
        countFalling(af, index);
        admitPeak(af, index);
    }
    return true;
}

bool confirmsLastPass(const State& af, int index)
{
    const Window& window = af.windows[index];
    const Curve& a = window.a;
    // Until the curve turns down, the lens position serves as the peak so far.
    const Position peakNow = af.peaks.candidates.has(index) ? a.peak.position : af.frame.position;
    return af.peaks.admittedAtTurn.has(index) && window.gainBeforeTurn > a.max / 36 &&
           std::abs(a.previousPeak.width()) < (3 * af.search.step) >> 1 &&
           std::abs(peakNow - a.previousPeak.position) <= af.lens.span() / 22;
}

bool passedWithin(const State& af, const Peak& peak, int halfSteps)
{
    // For three half steps of 20, the limit lies 30 behind the lens: at position 200 on the way to
    // macro, peaks above 170 count.
    const Position limit = af.ahead(-((halfSteps * af.frame.lastStep()) >> 1));
    return af.search.toMacro() ? peak.position > limit : peak.position < limit;
}

/// The less contrast a window has, the more of its maximum it must have climbed.
struct ClimbTier {
    Level contrastAbove;
    int climbDivisor;
    int fallDivisor; ///< in video towards infinity, the fall over two frames that shows the peak has been passed
};
// The comparison is strict, so -1 lets even a contrast of zero reach the last tier.
constexpr Level kAnyContrast = -1;
// The zero divisors are not used: outside video, hasClimbed asks only whether a tier was reached.
constexpr std::array<ClimbTier, 3> kClimbTiers{{{contrast::kGood, 8, 0}, {contrast::kLow, 7, 0}, {kAnyContrast, 5, 0}}};
constexpr std::array<ClimbTier, 3> kVideoClimbTiers{
    {{contrast::kGood, 12, 42}, {contrast::kLow, 10, 32}, {kAnyContrast, 8, 32}}};

const ClimbTier* tierReached(const Curve& a, std::span<const ClimbTier> tiers)
{
    for (const ClimbTier& tier : tiers) {
        // The order matters, as the first tier asks for the smallest climb. For a maximum of 840
        // outside video, good contrast needs a climb above 105, low contrast above 120 and the
        // rest above 168.
        if (a.value > tier.contrastAbove && a.climb > a.max / tier.climbDivisor)
            return &tier;
    }
    return nullptr;
}

bool hasClimbed(const State& af, const Window& window)
{
    const Curve& a = window.a;
    if (!af.frame.video()) {
        const bool returningToMacro = af.search.refining && af.search.toMacro();
        // On the way back to macro the climb that matters was made before the turn, and
        // rebaseCurves has kept it in gainBeforeTurn.
        return returningToMacro ? window.gainBeforeTurn > a.max / 18 : tierReached(a, kClimbTiers) != nullptr;
    }
    const ClimbTier* tier = tierReached(a, kVideoClimbTiers);
    if (!tier)
        return false;
    // Towards infinity a climb is not enough in video; the peak must also have been passed. With
    // good contrast and a maximum of 840 that takes a fall of more than 20 over two steps, and not
    // in the very frame that left the maximum. Below atEighth, falling suffices.
    return af.search.toMacro() || (!a.justLeftMax() && a.fall + a.lastFall > a.max / tier->fallDivisor) ||
           (af.frame.position < af.lens.atEighth() && a.falling());
}

void countPeak(State& af, int index)
{
    const Window& window = af.windows[index];
    const Curve& a = window.a;
    FramePeaks& found = af.found;
    found.justPassed += passedWithin(af, a.peak, 3);
    found.recentlyPassed += passedWithin(af, a.peak, 5);
    if (hasClimbed(af, window)) {
        ++found.climbed;
        found.climbedInUpperRows += !af.frame.video() && index < af.layout.bottomRowStart;
    }
    found.passedBeyondInfinity +=
        af.search.toInfinity() && af.frame.position < af.lens.infinity && a.rise < a.value / 96 && a.climb > a.max / 24;
}

int netTrendOfLastTwoSteps(const Curve& a)
{
    if (a.rise > 0 && a.lastRise > 0)
        return 2;
    // Mixed or level steps give 0, so a single step never makes a trend.
    return a.fall > 0 && a.lastFall > 0 ? -2 : 0;
}

} // namespace

void trackPeak(State& af, int index)
{
    const Window& window = af.windows[index];
    if (window.b.falling())
        followFallOfB(af, index);
    else
        followRiseOfB(af, index);
    if (window.a.falling())
        followFallOfA(af, index);
    else
        followRiseOfA(af, index);

    // The place between tracking and offering matters. Tracking decides who is a candidate, and
    // candidates do not count as rising; a window dropped by offerPeak is no longer one and could
    // be counted by mistake afterwards.
    countRising(af, index);
    if (!offerPeak(af, index))
        return;
    af.found.confirmed += confirmsLastPass(af, index);
    // In video a candidate is counted even when admission refused its peak.
    if (af.found.admitted.has(index) || (af.frame.video() && af.peaks.candidates.has(index)))
        countPeak(af, index);
}

void rebaseCurves(State& af)
{
    for (Window& window : af.windowsInUse()) {
        for (Curve* curve : {&window.a, &window.b}) {
            // From here on, depth below the maximum is measured within the new pass, starting at
            // the value where the lens turned.
            curve->max = curve->value;
            curve->previousPeak = curve->peak;
        }
        window.lastTop = window.a.value;
        // The exchange saves the old gain and restarts it in one step. roseTooLittle,
        // confirmsLastPass and hasClimbed rely on the saved figure during the next pass.
        window.gainBeforeTurn = std::exchange(window.gain, 0);
        window.dropBeforeTurn = std::exchange(window.drop, 0);
        if (af.command.status == Status::SecondPhase)
            window.netTrend = netTrendOfLastTwoSteps(window.a);
    }

    Peaks& peaks = af.peaks;
    peaks.tops = 0;
    peaks.candidates = {};
    peaks.candidatesB = {};
    peaks.fellAfterPeak = {};
    // This copies the list of the turning frame, so rebasing has to come after that frame's
    // windows were tracked and before the list is emptied. Without a best peak, bestAtTurn keeps
    // its earlier value.
    peaks.admittedAtTurn = af.found.admitted;
    if (af.found.best)
        peaks.bestAtTurn = af.windows[*af.found.best].a.peak.position;
}

} // namespace qv::aiq::af

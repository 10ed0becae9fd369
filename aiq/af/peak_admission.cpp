/*
 * Judges windows whose sharpness curve has turned down, with two degrees of severity. A check that
 * finds a curve misleading takes the window out of both the trusted windows and the candidates,
 * while a refused admission merely leaves its peak out of the current frame's list, so it can be
 * offered again in the next. The tests read the shared State without changing it; writing is left
 * to dropCandidate and enterPeak. Positions grow towards macro, and limits are often fractions of
 * a curve's own maximum or of the lens span.
 */
#include "aiq/af/peak_admission.h"

#include "common/numeric.h"

namespace qv::aiq::af {
namespace {

void dropCandidate(State& af, int index)
{
    // Both sets must lose the window together: offerPeak would go on checking and admitting a
    // window that stayed a candidate.
    af.trust.drop(index);
    af.peaks.candidates.remove(index);
}

// ---- Flat windows: the flatter a curve while others have shape, the fewer frames it is given

bool flatnessCanBeJudged(const State& af)
{
    if (af.command.status != Status::SecondPhase)
        return false;
    const Position landmark = af.lens.atPercent(35);
    // Towards macro the lens must be beyond the 35 percent point in any mode. Towards infinity it
    // must be below that point in video, but otherwise curves are judged from the start of the
    // second phase.
    return af.search.toMacro() ? af.frame.position > landmark : !af.frame.video() || af.frame.position < landmark;
}

bool hasComePast(const State& af, int percentTowardsMacro, int percentTowardsInfinity)
{
    return af.search.toMacro() ? af.frame.position > af.lens.atPercent(percentTowardsMacro)
                               : af.frame.position < af.lens.atPercent(percentTowardsInfinity);
}

bool levelCurveExpired(const State& af, const Window& window)
{
    const Curve& a = window.a;
    const int frames = af.search.secondPhaseFrames;
    const bool onlyNoise = a.rising() && a.value < contrast::kGood && window.spread() < a.value / 42;
    // Noise ends the window's time at once. Otherwise five frames are the limit, four unless the
    // search is reversing, and three outside video.
    return onlyNoise || frames >= 5 || (frames >= 4 && !af.search.reversing) || (frames >= 3 && !af.frame.video());
}

bool shallowCurveExpired(const State& af, int index)
{
    const Window& window = af.windows[index];
    const int frames = af.search.secondPhaseFrames;
    // A refining pass grants five frames and others three, less one when the curve is nearly
    // level. With a value of 480 and a spread of 19, below 480 / 24 = 20, refining grants four, so
    // the window goes on the fifth.
    const int framesGiven = (af.search.refining ? 5 : 3) - (window.spread() < window.a.value / 24 ? 1 : 0);
    return af.trust.saturated.has(index) || frames > framesGiven;
}

bool gentleCurveExpired(const State& af, const Window& window)
{
    const bool goodEnough = af.frame.video() || (af.frame.preview() && window.spread() >= window.a.value / 12);
    const int framesGiven = window.a.rising() ? 4 : 5;
    return hasComePast(af, 42, 42) && !goodEnough && !af.search.refining && af.search.secondPhaseFrames > framesGiven;
}

bool tooFlat(const State& af, int index)
{
    if (!flatnessCanBeJudged(af))
        return false;
    const Window& window = af.windows[index];
    const Level spread = window.spread();
    const Level value = window.a.value;
    const CurveCounts& others = af.census.spread;
    const bool mayDrop = !af.region.subjectKnown();

    // The tiers run from the flattest curve to the gentlest, and the first that applies decides
    // alone: a window with frames left there is not tried against later ones. For a value of 960
    // the limits are spreads of 30, 53 and 120. Each tier also needs enough windows with shape in
    // the census, so a scene that is flat everywhere loses none here.
    if (spread < value / 32 && others.over32nd > af.layout.quarter)
        return mayDrop && levelCurveExpired(af, window);
    if (spread < value / 18 && !af.frame.video() && others.over18th > af.layout.quarter)
        return mayDrop && shallowCurveExpired(af, index);
    if (spread < value / 8 && others.over18th > af.layout.third)
        return mayDrop && gentleCurveExpired(af, window);
    return spread < window.searchMax / 7 && others.over7th > af.layout.quarter && !af.search.refining &&
           af.frame.forStills() && af.search.secondPhaseFrames > 5 && hasComePast(af, 62, 42);
}

// ---- The other checks

bool peakMoved(const State& af, int index)
{
    if (!(af.search.refining || af.search.look.wentBack) || af.search.reversing)
        return false;
    const Curve& a = af.windows[index].a;
    const Curve& b = af.windows[index].b;
    const LensTable& lens = af.lens;
    const int allowedShare = saturate<int>(22 * lens.positionWeight(a.peak.position, 0.4f));

    // Two peaks that both lie deep in the overtravel mean the same: infinity.
    const auto bothInOvertravel = [&](const Peak& lower, const Peak& upper) {
        return lower.position <= lens.halfwayToInfinity() && upper.position <= lens.threeQuartersToInfinity();
    };
    // Both filters must have moved the same way, clear of their old brackets, and the smaller
    // shift counts. With a span of 440 and a share of 22, a shift of 20 drops the window, as 20 *
    // 22 reaches 440; for a saturated one 16 is enough, as 16 * 28 = 448.
    if (a.peak.whollyAbove(a.previousPeak) && b.peak.whollyAbove(b.previousPeak)) {
        const Position shift = std::min(a.peakShift(), b.peakShift());
        return af.peaks.candidates.has(index) && !bothInOvertravel(a.previousPeak, a.peak) &&
               (shift * allowedShare >= lens.span() || (shift * 28 >= lens.span() && af.trust.saturated.has(index)));
    }
    // Unlike the case above, a move towards infinity needs no candidate, so checkPeakMove can drop
    // a window whose curve has not turned down yet.
    if (a.previousPeak.whollyAbove(a.peak) && b.previousPeak.whollyAbove(b.peak)) {
        const Position shift = std::min(-a.peakShift(), -b.peakShift());
        return !bothInOvertravel(a.peak, a.previousPeak) && shift * allowedShare >= lens.span() &&
               a.peak.position >= lens.infinity;
    }
    return false;
}

/// Well past its peak, a true curve would have fallen further than a blurred highlight does.
bool peakIsHighlight(const State& af, int index)
{
    if (af.command.status != Status::SecondPhase || !af.search.toInfinity() || !af.trust.saturated.has(index) ||
        af.frame.position <= af.lens.infinity)
        return false;
    const Curve& a = af.windows[index].a;
    const Position pastPeak = a.peak.position - af.frame.position;
    // For a span of 480 and a maximum of 840, the curve is taken for a highlight if it has lost
    // less than 120 at 80 positions past the peak, or less than 70 at 60.
    return (a.belowMax() < a.max / 7 && pastPeak * 6 >= af.lens.span()) ||
           (a.belowMax() < a.max / 12 && pastPeak >= af.lens.span() >> 3);
}

bool maximumShrank(const State& af, const Window& window)
{
    // rebaseCurves restarts a.max at a turn but leaves searchMax, so this compares the present
    // pass with the search. While the peak is still at the lens the curve may yet climb, and a low
    // maximum proves nothing.
    return static_cast<float>(window.a.max) < 0.8f * static_cast<float>(window.searchMax) &&
           window.a.peak.position != af.frame.position;
}

// ---- Reasons to refuse a peak in this frame

bool filtersDisagree(const State& af, const Window& window)
{
    const Position aboveB = window.a.peak.position - window.b.peak.position;
    const Position tolerance = af.lens.span() / 18;
    // The limit is uneven at its edge. For a span of 360 it is 20: A lying 20 above B disagrees, A
    // lying 20 below does not.
    return (-aboveB > tolerance || aboveB >= tolerance) && !window.a.peak.overlaps(window.b.peak);
}

bool passesDisagree(const State& af, const Curve& a)
{
    return !a.peak.overlaps(a.previousPeak) && std::abs(a.peakShift()) > af.lens.span() / 22;
}

bool roseTooLittle(const State& af, const Window& window)
{
    const Curve& a = window.a;
    // The gain restarts from zero at a turn, hence the last term, which lets the rise of the
    // previous pass count. For a maximum of 960 a gain of 54 is clear, or 31 while there are fewer
    // than two tops; failing that, a known subject still gets by with 21.
    const bool clearRise = window.gain > a.max / 18 || (af.peaks.tops < 2 && window.gain > a.max / 32) ||
                           (a.max - a.min > a.max / 36 && !af.search.refining) ||
                           window.gainBeforeTurn > window.searchMax / 32;
    return !clearRise && (window.gain <= a.max / 48 || !af.region.subjectKnown());
}

bool fellTooLittle(const State& af, const Curve& a)
{
    const Level depth = a.belowMax();
    const bool inOvertravel = af.frame.position < af.lens.infinity;
    if (depth > a.max / 32)
        return false;
    const bool shallow = depth <= a.max / 42 && (depth <= a.max / 68 || !inOvertravel);
    // A middling depth is accepted if the last two steps made all of it, as the curve is then
    // falling now and not just wavering below its maximum. For a maximum of 960, middling means 23
    // to 30, or from 15 in the overtravel.
    if (!shallow && a.fall + a.lastFall >= depth)
        return false;
    if (a.fall == depth && (af.search.toMacro() || inOvertravel || depth > a.max / 54))
        return false;
    return !af.frame.video() && (!af.region.subjectKnown() || !inOvertravel || depth <= a.max / 96);
}

bool weakAtInfinity(const State& af, const Curve& a)
{
    return a.max <= contrast::kGood && af.census.histogram.low < af.layout.half && a.fall > a.belowMax() &&
           af.frame.position <= af.lens.infinity && a.value < af.census.modestMax;
}

bool saturatedAndDispensable(const State& af, int index)
{
    const Layout& layout = af.layout;
    const bool othersSuffice =
        af.trust.unsaturatedCount > layout.third && (af.found.best || af.trust.enabledCount >= layout.half);
    if (!af.trust.saturated.has(index) || !othersSuffice)
        return false;
    const Window& window = af.windows[index];
    // The centre window may be flatter than the others before it is given up: with a search
    // maximum of 1260, shallow means a spread of up to 70 there and up to 180 elsewhere.
    const bool shallow = window.spread() <= window.searchMax / (index == layout.centre ? 18 : 7) ||
                         (af.search.refining && window.a.belowMax() <= window.a.max / 18);
    const bool inCentreRow = index == layout.centre || index == layout.left || index == layout.right;
    return shallow && !(inCentreRow && af.scene.brightness >= light::kDaylight);
}

bool missedByFirstPass(const State& af, int index)
{
    // Video makes an exception for a window whose curve had not dropped before the turn, since its
    // peak may still have lain ahead.
    return af.search.refining && !af.peaks.admittedAtTurn.has(index) &&
           (af.windows[index].dropBeforeTurn != 0 || !af.frame.video());
}

/// Of equal peaks, the one admitted first stays ahead.
void enterPeak(State& af, int index)
{
    FramePeaks& found = af.found;
    const Position position = af.windows[index].a.peak.position;
    int place = found.count();
    for (; place > 0 && found.nearestFirst[place - 1].position < position; --place)
        found.nearestFirst[place] = found.nearestFirst[place - 1];
    found.nearestFirst[place] = {position, index};
    found.admitted.add(index);
    // The strict comparison matches the one in the loop, so the best window is also the head of
    // the list.
    if (!found.best || position > af.windows[*found.best].a.peak.position)
        found.best = index;
}

} // namespace

bool checkCandidate(State& af, int index)
{
    const bool misleading = tooFlat(af, index) || peakMoved(af, index) || peakIsHighlight(af, index) ||
                            maximumShrank(af, af.windows[index]);
    if (misleading)
        dropCandidate(af, index);
    return !misleading;
}

bool checkPeakMove(State& af, int index)
{
    const bool moved = peakMoved(af, index);
    if (moved)
        dropCandidate(af, index);
    return !moved;
}

void admitPeak(State& af, int index)
{
    const Window& window = af.windows[index];
    const bool refused = filtersDisagree(af, window) || passesDisagree(af, window.a) || roseTooLittle(af, window) ||
                         fellTooLittle(af, window.a) || weakAtInfinity(af, window.a) ||
                         saturatedAndDispensable(af, index) || missedByFirstPass(af, index);
    // The final choice may offer a window again in the same frame; listed twice, 15 windows would overrun the list.
    if (!refused && !af.found.admitted.has(index))
        enterPeak(af, index);
}

} // namespace qv::aiq::af

/*
 * Turns the peaks admitted in this frame into one window and, if need be, a change to filter B. An
 * end of the range has its own short path, which skips the rest. Otherwise a missing peak or signs
 * of motion stop the choice early, and the window is then corrected in a fixed order: saturation,
 * weakness at the edge, width of the bracket. Positions grow towards macro, so a smaller one is
 * farther away, and the walks down found.nearestFirst count on positions that fall from entry to
 * entry.
 */
#include "aiq/af/final_window.h"

#include "aiq/af/peak_admission.h"
#include "common/numeric.h"

namespace qv::aiq::af {
namespace {

bool stillClimbing(const State& af, int index)
{
    const Curve& a = af.windows[index].a;
    return af.trust.enabled.has(index) && a.rising() && a.atMax();
}

Position peakOf(const State& af, int index)
{
    return af.windows[index].a.peak.position;
}

/// A bracket narrower than this leaves no doubt about its peak.
Position narrowBracket(const State& af)
{
    return af.lens.span() / 18;
}

/// At an end of the range the subject may lie out of reach: a window that still climbs is as good as a peak.
void chooseAtRangeEnd(State& af)
{
    std::optional<int>& best = af.found.best;
    // A best window stands, except at the macro end when its peak is no nearer than at85mm. A
    // climbing window may then replace it; without one the old choice remains.
    if (best && (af.search.rangeEnd != RangeEnd::Macro || peakOf(af, *best) > af.lens.at85mm))
        return;
    // With a value of 1800 the gain must exceed 100 in the lenient case and 150 otherwise. The
    // first window in index order that passes wins, not the strongest.
    const bool lenient = af.peaks.tops < 2 || af.search.rangeEnd == RangeEnd::Infinity;
    for (int i = 0; i < af.layout.count; ++i) {
        const Window& window = af.windows[i];
        if (stillClimbing(af, i) && window.gain > window.a.value / (lenient ? 18 : 12)) {
            best = i;
            return;
        }
    }
    if (!best && af.command.status == Status::SecondPhase)
        af.search.giveUp();
}

/// A steep fall is something that left the window. A still capture soon has no time left for such doubts.
bool peaksLookLikeMotion(const State& af)
{
    // With a limit of 40 a still capture is hurried once 6 frames are used. The next line reads
    // found.best unchecked, so the caller must have made sure of one.
    const bool hurried = af.frame.still() && af.still.frames > af.tuning.stillFrameLimit >> 3;
    return !hurried && (af.found.steep.has(*af.found.best) || af.found.steep.count() > af.layout.quarter);
}

// ---- A saturated best window

/// Steps down the peaks, dropping each, until one has a neighbour within `tolerance`, or none in reach.
int firstSupportedPeak(State& af, int best, Position tolerance)
{
    constexpr int kOutOfReach = 255;
    for (;;) {
        std::optional<int> next;
        int smallestGap = kOutOfReach;
        for (int i = 0; i < af.layout.count; ++i) {
            // The cast turns a negative gap into a large one, -3 into 65533, so windows nearer
            // than the best are out of reach and the search only goes towards infinity. Equal
            // peaks have gap 0 and support each other.
            const int gap = static_cast<std::uint16_t>(peakOf(af, best) - peakOf(af, i));
            if (i != best && af.trust.enabled.has(i) && af.found.admitted.has(i) && gap < smallestGap) {
                next = i;
                smallestGap = gap;
            }
        }
        if (!next || smallestGap <= tolerance)
            return best;
        // Dropping the window keeps the loop from returning to it, and it stays disabled
        // afterwards. With peaks at 300, 240 and 235 and a tolerance of 20, 300 is dropped for its
        // gap of 60, and 240 is returned because 235 is only 5 away.
        af.trust.enabled.remove(best);
        best = *next;
    }
}

int replaceSaturated(State& af, int best)
{
    const Trust& trust = af.trust;
    const Curve& a = af.windows[best].a;
    const bool mostlySaturated = trust.unsaturatedCount <= af.layout.third && trust.enabledCount > af.layout.third &&
                                 trust.saturated.count() > af.layout.half;
    if (!mostlySaturated || !trust.saturated.has(best) || a.peak.position <= af.lens.infinity ||
        a.belowMax() >= a.max / 7)
        return best;
    if (af.frame.position >= af.lens.at950mm)
        return firstSupportedPeak(af, best, af.lens.range() / 14);
    return firstSupportedPeak(af, best, af.lens.range() / (a.belowMax() <= a.max / 24 ? 32 : 22));
}

// ---- A weak best window at the edge

/// The less shape the rival's curve has, scaled to the same maximum, the more contrast it needs.
bool outshines(const State& af, int rivalIndex, int bestIndex)
{
    const Window& rival = af.windows[rivalIndex];
    const Window& best = af.windows[bestIndex];
    const float scale = static_cast<float>(best.a.max) / static_cast<float>(rival.a.max);
    const auto scaled = [&](Level level) { return saturate<Level>(scale * static_cast<float>(level)); };
    const bool farStronger = rival.a.max > (5 * best.a.max) >> 1;

    // With maxima of 400 for the best and 800 for the rival the scale is 0.5. A rival spread of
    // 140 becomes 70, no more than seven eighths of a best spread of 80, so this rival would need
    // a maximum above 1000 and a place in the cross.
    if (scaled(rival.spread()) <= (7 * best.spread()) >> 3)
        return farStronger && af.layout.cross.has(rivalIndex);
    const bool stayedClose = af.search.startedNearMacro && af.frame.position > af.lens.atQuarter();
    if (scaled(rival.a.climb) <= 4 * best.a.climb / 3 && !stayedClose)
        return farStronger;
    return rival.a.max > 4 * best.a.max / 3 ||
           (rival.a.max > best.a.max && best.a.max < contrast::kGood && af.layout.corners.has(bestIndex));
}

/// Whether `next` is another part of the central subject that `index` shows.
bool sameCentralSubject(const State& af, int index, int next)
{
    const Position behind = peakOf(af, index) - peakOf(af, next);
    return af.layout.cross.has(next) && behind < af.lens.span() / 30 &&
           !(behind > 0 && af.frame.position < af.lens.atEighth());
}

int entriesToConsider(const State& af)
{
    // With 16 windows enabled, 7 admitted give 7 entries, 10 give 6 and 13 give 6: the larger the
    // share with a peak, the smaller the part of the list that is looked at.
    const int admitted = af.found.count();
    const int enabled = af.trust.enabledCount;
    if (4 * admitted > 3 * enabled)
        return admitted / 2;
    return 2 * admitted < enabled ? admitted : 2 * admitted / 3;
}

int replaceWeakAtEdge(const State& af, int best)
{
    const Layout& layout = af.layout;
    if (!layout.corners.has(best) && (layout.cross.has(best) || af.windows[best].a.max >= contrast::kGood))
        return best;
    const int entries = entriesToConsider(af);
    for (int k = 1; k < entries; ++k) {
        const int rival = af.found.nearestFirst[k].window;
        // A maximum of zero would be the divisor in outshines().
        if (af.trust.saturated.has(rival) || af.windows[rival].a.max == 0)
            continue;
        if (outshines(af, rival, best))
            best = rival;
        // A central window ends the walk unless the next entry shows the same subject, so that
        // nothing far behind the centre gets a chance. The bound on k protects the look at the
        // next entry.
        if (layout.cross.has(rival) && k + 1 < entries &&
            !sameCentralSubject(af, rival, af.found.nearestFirst[k + 1].window))
            break;
    }
    return best;
}

// ---- A loosely bracketed best window

bool runnerUpIsSameSubject(const State& af, int best)
{
    const Window& window = af.windows[best];
    const Peak& peak = window.a.peak;
    const Position runnerUp = af.found.nearestFirst[1].position;
    const Position step = af.search.step;
    const Position close = af.lens.span() / 30;
    const bool central = af.layout.cross.has(best);
    const bool withinBracket = peak.low <= runnerUp;
    const bool withinWideBracket = peak.low < runnerUp && peak.width() > step;

    const bool peakStayed =
        std::abs(window.a.peakShift()) < close || std::abs(window.b.peakShift()) < close || af.peaks.coarse.has(best);
    if (!peakStayed)
        return central ? withinWideBracket : withinBracket;
    if (window.a.previousPeak.high < peak.position)
        return withinBracket;
    // With a step of 12, a bracket 24 wide is wide enough by itself. One 20 wide also needs a
    // maximum below kLow, or a best window off the cross with the runner-up well behind it.
    return withinWideBracket && (window.a.max < contrast::kLow || peak.width() >= 2 * step ||
                                 (peak.position - runnerUp > close && !central));
}

int replaceCornerByCross(const State& af, int corner)
{
    const Peak& peak = af.windows[corner].a.peak;
    const auto withinBracket = [&](int index) { return af.found.admitted.has(index) && peakOf(af, index) > peak.low; };
    for (const int index : af.layout.centreRow()) {
        if (withinBracket(index) && peakOf(af, index) < peak.position)
            return index;
    }
    // These two must lie clearly farther than the corner, by at least 20 for a span of 840, where
    // in the centre row any difference will do.
    for (const int index : {af.layout.up, af.layout.down}) {
        if (withinBracket(index) && peak.position - peakOf(af, index) >= af.lens.span() / 42)
            return index;
    }
    return corner;
}

int replaceLooselyBracketed(const State& af, int best)
{
    const bool loose = af.windows[best].a.peak.width() >= narrowBracket(af) || af.peaks.fellAfterPeak.has(best);
    if (!loose || af.found.count() <= af.layout.third)
        return best;
    if (runnerUpIsSameSubject(af, best))
        best = af.found.nearestFirst[1].window;
    return af.layout.corners.has(best) ? replaceCornerByCross(af, best) : best;
}

/// In video: the first narrow peak within the best window's bracket, or else the last peak within it.
int slideDownBracket(const State& af, int best)
{
    const auto& entries = af.found.nearestFirst;
    const Position floor = af.windows[af.peaks.fellAfterPeak.has(best) ? entries[1].window : best].a.peak.low;
    int reached = best;
    for (int k = 1; k < af.found.count(); ++k) {
        if (entries[k].position < floor)
            return reached;
        reached = entries[k].window;
        if (af.windows[reached].a.peak.width() < narrowBracket(af))
            return reached;
    }
    // Reached when the list runs out with no peak below the floor and none narrow; the original
    // choice then stands.
    return best;
}

int improveChoice(State& af, int best)
{
    const int admitted = af.found.count();
    if (admitted < 3 || (admitted <= af.layout.quarter && af.windows[best].a.peak.width() <= narrowBracket(af)))
        return best;
    // Saturation goes first because it can change which window is then tested for weakness at the
    // edge.
    best = replaceWeakAtEdge(af, replaceSaturated(af, best));
    return af.frame.video() ? slideDownBracket(af, best) : replaceLooselyBracketed(af, best);
}

// ---- The choice of filter

/// Of the four peaks that the two filters found in the two passes, the latest of A stands apart at the top.
bool peakOfAIsOutlier(const State& af, const Curve& a, const Curve& b)
{
    std::array peaks{a.peak.position, a.previousPeak.position, b.peak.position, b.previousPeak.position};
    std::sort(peaks.begin(), peaks.end());
    const Position highest = peaks[3];
    const Position secondHighest = peaks[2];
    const Position span = af.lens.span();
    return highest == a.peak.position && highest - peaks.front() > span / 24 && highest - secondHighest >= span / 64 &&
           b.peak.position - secondHighest <= span / 36;
}

/// Both curves have left their maxima.
bool curveOfBIsSharper(const Curve& a, const Curve& b)
{
    // Maximum over fall is smaller the deeper the fall. For A, 900 over 90 is 10; for B, 600 over
    // 100 is 6, or 8 with the margin of a third, so B fell further. Neither fall is zero, as
    // filterBIsBetter returns earlier for a curve at its maximum.
    const bool fellFurther = 4 * b.max / (3 * b.belowMax()) < a.max / a.belowMax();
    const Level climbOfB =
        saturate<std::int32_t>(static_cast<float>(b.max) / static_cast<float>(a.max) * static_cast<float>(b.climb));
    return fellFurther || (2 * climbOfB / 3 > a.climb && a.climb < a.max / 12);
}

bool filterBIsBetter(const State& af, int best)
{
    const Curve& a = af.windows[best].a;
    const Curve& b = af.windows[best].b;
    const Position aboveB = a.peak.position - b.peak.position;
    // Peaks at the same position leave nothing to choose, so A stays. A farther peak of B always
    // qualifies, a nearer one only if it is close and no more loosely bracketed.
    const bool eligible = aboveB > 0 || (aboveB < 0 && b.peak.width() <= a.peak.width() && -aboveB < narrowBracket(af));
    if (!eligible)
        return false;

    // The peak of A has jumped clear of its earlier bracket and that of B has not, so B is the
    // steadier one. The next test is the same for a jump towards infinity.
    if (a.peak.whollyAbove(a.previousPeak) && !b.peak.whollyAbove(b.previousPeak))
        return true;
    if (a.previousPeak.whollyAbove(a.peak) && !b.previousPeak.whollyAbove(b.peak))
        return true;
    if (a.atMax() || b.atMax())
        return false;

    const Position shiftOfA = std::abs(a.peakShift());
    const Position shiftOfB = std::abs(b.peakShift());
    return shiftOfB < shiftOfA || (af.peaks.coarse.has(best) && aboveB > 0) || peakOfAIsOutlier(af, a, b) ||
           (shiftOfB == shiftOfA && (curveOfBIsSharper(a, b) || aboveB >= narrowBracket(af)));
}

} // namespace

void chooseFinalWindow(State& af)
{
    FramePeaks& found = af.found;
    // At the lowest position without a peak, the range counts as used up even if rangeEnd does not
    // say so.
    if (af.search.rangeEnd != RangeEnd::None || (af.frame.position <= af.lens.lowest && !found.best)) {
        chooseAtRangeEnd(af);
        return;
    }

    if (af.frame.video() && af.peaks.candidates.count() < af.trust.enabledCount) {
        for (int i = 0; i < af.layout.count; ++i) {
            if (stillClimbing(af, i))
                admitPeak(af, i);
        }
    }
    if (!found.best) {
        if (af.command.status == Status::SecondPhase || af.frame.video())
            af.search.giveUp();
        // A still search in its first phase goes on without a peak; afterPassingPeak then goes
        // back for another look.
        return;
    }
    if (peaksLookLikeMotion(af)) {
        af.search.giveUp();
        return;
    }

    const int best = improveChoice(af, *found.best);
    found.best = best;
    if (filterBIsBetter(af, best))
        af.peaks.chosenFilter = Filter::B;

    // A pass that never rose above its start has not seen the peak again.
    Window& window = af.windows[best];
    // The position is written into the curve itself, so whoever reads this peak later gets the one
    // from the earlier pass.
    if (window.gain == 0 && af.peaks.admittedAtTurn.has(best))
        window.a.peak.position = window.a.previousPeak.position;
}

} // namespace qv::aiq::af

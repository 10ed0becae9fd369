/*
 * Gathers the reasons to put off a search as bits in af.monitor.seen.holdReasons; an idle frame
 * starts its search only when none is set. The tests only read the state, while letCentreIn()
 * changes it, so its place among them matters. Patience ends once a search has been wanted for 6
 * frames, and a still frame has none, which loosens the tests on rising values, the centre and the
 * cross.
 */
#include "aiq/af/hold_reasons.h"

namespace qv::aiq::af {
namespace {

constexpr int kPatientFrames = 6;
constexpr int kVeryPatientFrames = 10;

bool patient(const State& af)
{
    return !af.frame.still() && af.monitor.searchWantedFrames < kPatientFrames;
}

bool exposureMoving(const State& af)
{
    const Scene& scene = af.scene;
    const bool hunting = scene.exposureErrors.range() > 150 && std::abs(scene.exposureError) > 80;
    if (hunting || scene.exposureMovedBy(af.frame.still() ? 0.012f : 0.01f))
        return true;
    // A still frame is held only by the tests above, since the last return rules it out.
    const bool farFromTarget = scene.exposureError > 150 || scene.exposureError < -200;
    const bool variedLately = scene.exposures.range() != 0;
    return !af.frame.still() && ((scene.change > 7 && scene.exposureChange != 0) ||
                                 (variedLately && (farFromTarget || scene.change > 9)) || scene.change > 12);
}

bool sceneMoving(const State& af)
{
    const Observation& seen = af.monitor.seen;
    const Layout& layout = af.layout;
    // With 9 windows, 4 * 9 / 5 is 7, so 8 steady windows overrule any blur.
    if (af.frame.still() || seen.steadyFocus > 4 * layout.count / 5)
        return false;
    const int blurred = seen.blurrier.drastic;
    const int blurredAndDisabled = seen.disabledDrasticallyBlurrier;
    // With 9 windows, 3 blurred ones hold the search if 2 disabled ones are among them and fewer
    // than 4 windows turned drastically sharper. From 4 blurred on, the sharper ones are not
    // asked.
    return (blurred >= layout.third && blurredAndDisabled > 1 && seen.sharper.drastic < layout.half) ||
           (blurred >= layout.half && blurredAndDisabled >= layout.quarter);
}

bool sharpestWindowUnsteady(const State& af)
{
    const std::optional<int> sharpest = af.monitor.seen.sharpest;
    return !af.frame.still() && sharpest && !af.trust.enabled.has(*sharpest) &&
           af.frame.position > af.lens.atPercentOfSpan(42);
}

bool focusValuesRising(const State& af)
{
    const Observation& seen = af.monitor.seen;
    const bool some = seen.risingFast > 1 || seen.risingFastBefore >= 3;
    const bool many = std::max(seen.risingFast, seen.risingFastBefore) > af.layout.quarter;
    // With 9 windows the quarter is 2: two windows rising fast hold a search until it has been
    // wanted for 6 frames, three until 10.
    return (some && patient(af)) || (many && !af.frame.still() && af.monitor.searchWantedFrames < kVeryPatientFrames);
}

/// A night scene in video: its lamps would draw the lens out of focus.
bool distantHighlights(const State& af)
{
    const int saturated = af.trust.saturated.count();
    const bool dim = af.scene.brightness < af.tuning.dimLight();
    // With 9 windows, 6 saturated ones hold in any light, 4 or 5 only in dim light.
    return af.frame.video() && af.frame.position < af.lens.atPercentOfSpan(42) &&
           (saturated > 3 * af.layout.count / 5 || (saturated >= af.layout.half && dim));
}

bool centreUnsteady(const State& af)
{
    return patient(af) && !af.trust.enabled.has(af.layout.centre);
}

bool crossUnsteady(const State& af)
{
    int unsteady = 0;
    // A neighbour can be the centre itself and is then counted each time: in a layout of 2 by 2,
    // both up and down are the centre.
    for (const int index : af.layout.neighbours())
        unsteady += !af.trust.enabled.has(index);
    return unsteady >= (patient(af) ? 1 : 2);
}

/// Once patience has run out, the centre takes part unless it is rising fast.
void letCentreIn(State& af)
{
    const int centre = af.layout.centre;
    const Curve& a = af.windows[centre].a;
    // Both rises must stay below 1/32 of the value: a value of 3200 admits rises below 100. A
    // value of 0 with no rise keeps the centre out.
    if (af.frame.still() || patient(af) || af.trust.enabled.has(centre) || std::max(a.rise, a.lastRise) >= a.value / 32)
        return;
    af.trust.enabled.add(centre);
    ++af.monitor.seen.steadyFocus;
}

} // namespace

void findHoldReasons(State& af)
{
    // Bits are only added here, so those already set stay set.
    const auto note = [&](HoldReason reason, bool applies) {
        if (applies)
            af.monitor.seen.holdReasons |= reason;
    };
    note(kExposureMoving, exposureMoving(af));
    note(kSceneMoving, sceneMoving(af));
    note(kSharpestWindowUnsteady, sharpestWindowUnsteady(af));
    note(kFocusValuesRising, focusValuesRising(af));
    note(kDistantHighlights, distantHighlights(af));
    note(kCentreUnsteady, centreUnsteady(af));
    // Comes after sceneMoving(), which thus votes on the steady count without this addition, and
    // before crossUnsteady(), which may count the centre as a neighbour.
    letCentreIn(af);
    note(kCrossUnsteady, crossUnsteady(af));
}

} // namespace qv::aiq::af

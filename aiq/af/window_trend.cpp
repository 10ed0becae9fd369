/*
 * Follows one window's focus curve from frame to frame and decides whether it can still be
 * believed. followTrend() updates the extremes and tops, derives the trend from them, and runs the
 * checks: on the light, then on whether the curve retraces itself after a turn or keeps to one
 * peak on the way onward. A window that fails is dropped from trust; one that passes adds its
 * climb, drop and spread to the shared census. Since an unchanged value counts as both rising and
 * falling, tests for either also take in flat frames.
 */
#include "aiq/af/window_trend.h"

namespace qv::aiq::af {
namespace {

/// Going to and fro, a curve that belongs to the lens cannot rise or fall so many times more than the opposite.
constexpr int kImplausibleNetTrend = 4;

void followExtremes(Curve& curve)
{
    curve.max = std::max(curve.max, curve.value);
    curve.min = std::min(curve.min, curve.value);
    if (curve.rising())
        curve.climb = std::max(curve.climb, curve.value - curve.min);
}

void followShape(Window& window, Peaks& peaks)
{
    const Curve& a = window.a;
    followExtremes(window.a);
    followExtremes(window.b);
    window.searchMax = std::max(window.searchMax, a.value);

    // With lastTop at 100, values of 100, 120 and 110 give a gain of 20 on the second frame and a
    // new top of 120 on the third. A later 130 then gains 10, not 30.
    if (a.falling() && a.previous > window.lastTop) {
        window.lastTop = a.previous;
        countUp(peaks.tops);
    }
    if (a.rising() && a.max > window.lastTop)
        window.gain = a.max - window.lastTop;
    if (a.falling())
        window.drop = std::max(window.drop, a.belowMax());
}

bool closeToMax(const Curve& a)
{
    return a.belowMax() < a.max / 18;
}

/// The more contrast a window has, the smaller the fall that is believed, except at the start of the lens's way.
bool clearlyFalling(const State& af, const Curve& a)
{
    const auto underWay = [&](Position startTowardsMacro) {
        return af.search.toMacro() ? af.frame.position > startTowardsMacro : af.frame.position < af.lens.at100mm;
    };
    const bool smallFallWithContrast = (a.fallsBy(82) && a.value > contrast::kGood) ||
                                       (a.fallsBy(54) && a.value > contrast::kFair) ||
                                       (a.fallsBy(48) && a.value > contrast::kLow);
    // A fall of more than 1/24 needs neither contrast nor a lens under way.
    return (smallFallWithContrast && underWay(af.lens.at950mm)) ||
           (a.fallsBy(42) && a.value > contrast::kWeak && underWay(af.lens.infinity)) || a.fallsBy(24);
}

Trend trendOf(const State& af, const Window& window)
{
    const Curve& a = window.a;
    // At a value of 9600 a rise of 200 is enough with the maximum at 9700, but not with one of
    // 12000, where it takes more than 300.
    if ((a.risesBy(82) && closeToMax(a)) || a.risesBy(32))
        return Trend::Rising;
    if (clearlyFalling(af, a))
        return Trend::Falling;
    // Falling is kept until the curve has stopped falling and is back within 1/18 of its maximum,
    // so a pause on the way down does not end it. While the search is reversing, the old trend is
    // not carried on.
    const bool recovered = !a.falling() && a.belowMax() <= a.max / 18;
    return window.lastTrend == Trend::Falling && !recovered && !af.search.reversing ? Trend::Falling : Trend::Flat;
}

bool brightnessCalm(const Window& window)
{
    const Brightness& light = window.brightness;
    const bool speedingUp = light.change > 4 * light.lastChange && light.lastChange > light.value / 68;
    // At a brightness of 7200 a change of 350 after one of 200 keeps within both limits, 400 and
    // 600, but being above 300 it also needs a focus value that rises by 1/68.
    return light.change + light.lastChange <= light.value / 12 && light.change <= light.value / 18 && !speedingUp &&
           (light.change <= light.value / 24 || window.a.rise >= window.a.value / 68);
}

bool brightnessTolerable(const State& af, const Window& window)
{
    return af.scene.onlyExposureChanged || brightnessCalm(window) || af.still.assistLit || af.frame.forStills() ||
           (!af.frame.video() && window.brightness.change <= window.brightness.value / 12);
}

/// A change of light is harmful where it would fake a near subject.
bool passesBrightnessCheck(State& af, int index)
{
    const Window& window = af.windows[index];
    if (brightnessTolerable(af, window))
        return true;
    // Towards macro a rise, and towards infinity a fall, would both speak for a subject near the
    // lens.
    if (af.search.toMacro())
        return !window.a.rising();
    if (window.a.falling() && af.frame.position > af.lens.at950mm) {
        af.peaks.candidates.remove(index);
        return false;
    }
    return true;
}

enum class AfterTurn { Consistent, Suspect, Inconsistent };

/// The lens has just turned, so the curve should retrace its last step.
AfterTurn judgeAfterTurn(const Window& window)
{
    const Curve& a = window.a;
    // A curve that goes on in the same direction after the turn is not following the lens.
    if (window.trend == window.lastTrend && window.trend != Trend::Flat)
        return AfterTurn::Inconsistent;
    if ((a.fallsBy(48) && a.lastFall > 0) || (a.risesBy(48) && a.lastRise > 0))
        return AfterTurn::Inconsistent;
    if (a.falling() && a.lastFall > a.value / 54)
        return AfterTurn::Suspect;
    if (!a.rising())
        return AfterTurn::Consistent;
    if (a.lastRise > a.value / 48)
        return AfterTurn::Inconsistent;
    // At a value of 4800, a fall of 150 and then a rise of 20 is suspect, since 150 exceeds 6 x
    // 20; with a rise of 30 it is consistent.
    const bool recoveredTooLittle = a.lastFall > a.value / 48 && a.rise < a.value / 54 && a.lastFall > 6 * a.rise;
    return recoveredTooLittle ? AfterTurn::Suspect : AfterTurn::Consistent;
}

bool passesTurnCheck(State& af, int index)
{
    if (!af.search.reversing)
        return true;
    const AfterTurn verdict = judgeAfterTurn(af.windows[index]);
    // A suspect passes for now; passesOnwardCheck() later drops it unless it then rises by at
    // least 1/96 of its value.
    if (verdict == AfterTurn::Suspect) {
        af.trust.suspect.add(index);
        ++af.trust.newSuspects;
    }
    return verdict != AfterTurn::Inconsistent;
}

/// A focus curve has one peak.
bool risesAgain(const State& af, const Window& window)
{
    const Curve& a = window.a;
    if (window.trend == Trend::Rising && window.lastTrend == Trend::Falling)
        return true;
    const bool inRange = af.search.toMacro() || af.frame.lastPosition >= af.lens.infinity;
    const bool fellBefore = a.lastFall > a.value / (a.value <= contrast::kFair ? 42 : 48);
    // Catches what the trends can miss: a rise close to the maximum right after a marked fall.
    return a.rising() && inRange && fellBefore && closeToMax(a);
}

bool passesOnwardCheck(State& af, int index)
{
    const Window& window = af.windows[index];
    if (af.frame.position < af.lens.infinity)
        return true;
    if (risesAgain(af, window)) {
        ++af.trust.droppedForRisingAgain;
        return false;
    }
    if (!af.trust.suspect.has(index))
        return true;
    const bool redeemed = !window.a.falling() && window.a.rise >= window.a.value / 96;
    if (redeemed)
        af.trust.suspect.remove(index);
    return redeemed;
}

bool passesChecks(State& af, int index)
{
    // The net trend moves by one a frame and is tested each time, so equality catches it on
    // reaching 4.
    if (std::abs(af.windows[index].netTrend) == kImplausibleNetTrend || !passesBrightnessCheck(af, index))
        return false;
    const bool turned = af.search.direction != af.search.lastDirection;
    return turned ? passesTurnCheck(af, index) : passesOnwardCheck(af, index);
}

void countCurve(State& af, const Window& window)
{
    Census& census = af.census;
    census.climb.add(window.a.climb, window.a.max);
    census.drop.add(window.drop, window.a.max);
    if (!af.search.refining && af.search.toMacro())
        census.dropTowardsMacro.add(window.drop, window.a.max);
    // Set against the maximum of the whole search, which, unlike a.max, outlasts a turn.
    census.spread.add(window.spread(), window.searchMax);
}

} // namespace

bool followTrend(State& af, int index)
{
    Window& window = af.windows[index];
    followShape(window, af.peaks);
    // The old trend has to be saved first: trendOf() and the checks compare with it.
    window.lastTrend = window.trend;
    window.trend = trendOf(af, window);
    const bool goingToAndFro = af.command.status == Status::FirstPhase || af.search.refining;
    window.netTrend = goingToAndFro ? window.netTrend + (window.a.falling() ? -1 : 1) : 0;
    af.census.brightnessChange.add(window.brightness.change, window.brightness.value);

    if (!passesChecks(af, index)) {
        af.trust.drop(index);
        return false;
    }
    countCurve(af, window);
    return true;
}

} // namespace qv::aiq::af

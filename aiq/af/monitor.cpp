#include "aiq/af/monitor.h"

#include "aiq/af/steadiness.h"
#include "common/numeric.h"

#include <cmath>

namespace qv::aiq::af {
namespace {

constexpr int kConvincingEvidenceFrames = 6;
constexpr int kUpheavalEvidenceFrames = 30;
constexpr int kStillFramesForCallerWindow = 31;
constexpr int kSceneChangeSurge = 8;

// ---- References

/// The lens has come back over its last step, and many windows have regained less than half of what they lost.
bool manyRecoveredTooLittle(const State& af)
{
    int count = 0;
    for (int i = 0; i < af.layout.count; ++i) {
        const Curve& a = af.windows[i].a;
        count += !a.falling() && a.lastFall > a.value / 48 && a.rise < a.lastFall / 2;
    }
    return count > af.layout.columns;
}

/// The window is about as sharp as the search promised, so the scene is still the one that was searched.
bool reachedItsPeak(const Curve& a)
{
    const auto value = static_cast<float>(a.value);
    const auto max = static_cast<float>(a.max);
    return value > max / 1.25f && value < max / 0.8f && (a.value > std::min(a.previous, a.max) || value > max / 1.125f);
}

// ---- Evidence

/// A window counts for each grade up to the first that it misses.
void countDeparture(DepartureCounts& counts, Level difference, Level level, const DepartureRatios& ratios)
{
    const std::array grades{std::pair{ratios.slight, &counts.slight}, std::pair{ratios.mild, &counts.mild},
                            std::pair{ratios.clear, &counts.clear}, std::pair{ratios.strong, &counts.strong},
                            std::pair{ratios.drastic, &counts.drastic}};
    for (const auto& [ratio, count] : grades) {
        if (difference * ratio <= level)
            return;
        ++*count;
    }
}

void compareWithReference(State& af, int index)
{
    Observation& seen = af.monitor.seen;
    const Window& window = af.windows[index];
    const Level value = window.a.value;
    const Level reference = af.monitor.references.focus[index];

    // A distant scene of modest contrast is most likely still in focus, so only clear departures count.
    DepartureRatios ofFall = af.tuning.departure;
    DepartureRatios ofRise = ofFall;
    if (af.frame.position < af.lens.at950mm && value < contrast::kStrong)
        ofRise.slight = ofRise.mild = ofFall.slight = ofFall.mild = ofFall.clear;
    else
        ofRise.slight *= 4;

    const int drasticBefore = seen.blurrier.drastic;
    countDeparture(seen.sharper, value - reference, value, ofRise);
    countDeparture(seen.blurrier, reference - value, reference, ofFall);
    seen.disabledDrasticallyBlurrier += seen.blurrier.drastic > drasticBefore && !af.trust.enabled.has(index);

    const Level brightness = af.monitor.references.brightness[index];
    countDeparture(seen.brightness, std::abs(window.brightness.value - brightness), brightness, af.tuning.departure);

    seen.risingFast += window.a.risesBy(32);
    seen.risingFastBefore += window.a.lastRise > value / 32;
    if (value > (seen.sharpest ? af.windows[*seen.sharpest].a.value : contrast::kStrong))
        seen.sharpest = index;
}

bool departedFromReferences(const Observation& seen, const Layout& layout)
{
    const DepartureCounts& blurrier = seen.blurrier;
    const DepartureCounts& light = seen.brightness;
    const auto either = [&](int DepartureCounts::*grade) { return seen.sharper.*grade + blurrier.*grade; };
    const int slight = either(&DepartureCounts::slight);
    const int mild = either(&DepartureCounts::mild);
    const int clear = either(&DepartureCounts::clear);

    const bool focusAndLight = clear >= layout.half && light.mild >= layout.half;
    const bool mostlyLight = light.mild >= layout.twoThirds && (mild > layout.half || clear >= layout.quarter);
    const bool slightlyEverywhere = slight > layout.half && light.slight >= layout.quarter && light.clear > 0;
    const bool blurred = blurrier.clear >= layout.half;
    const bool blurredByNewSubject =
        (blurrier.mild > layout.third || blurrier.slight >= layout.half) && seen.sharper.mild == 0 && light.slight > 0;
    const bool stronglyInPlaces =
        either(&DepartureCounts::strong) >= layout.third || either(&DepartureCounts::drastic) >= layout.quarter;
    return focusAndLight || mostlyLight || slightlyEverywhere || blurred || blurredByNewSubject || stronglyInPlaces;
}

// ---- A void result

bool stillOutOfTime(const State& af)
{
    const int frames = af.still.frames;
    return af.frame.still() && frames > af.tuning.stillFrameLimit &&
           !(af.region.fromCaller && frames < kStillFramesForCallerWindow);
}

/// A still from the viewfinder does not wait for a scene that keeps moving. Its patience shrinks frame by frame.
bool stillOfMovingScene(const State& af)
{
    if (!af.frame.still() || af.frame.streamKind != FrameKind::Viewfinder || af.region.subjectKnown() ||
        af.still.assistLit)
        return false;
    const double impatience = af.still.frames < 3 ? 1 : std::log(af.still.frames);
    const Scene& scene = af.scene;
    return scene.change > 50 / impatience && scene.change - scene.changes.at(af.frame.number, 1) < kSceneChangeSurge;
}

void voidResult(State& af)
{
    const bool outOfTime = stillOutOfTime(af);
    if (outOfTime)
        af.monitor.evidenceFrames = 0;
    if (outOfTime || stillOfMovingScene(af)) {
        af.command.status = Status::Focused;
        af.command.target = af.frame.position;
    } else {
        af.command.status = Status::Idle;
    }
}

/// With the lens close up, the scene has long been changing, and so has the light.
bool inUpheaval(const State& af)
{
    const Monitor& monitor = af.monitor;
    const LensTable& lens = af.lens;
    if (af.frame.position <= lens.at300mm + (lens.at100mm - lens.at300mm) / 3 || af.frame.still() ||
        monitor.sceneUnchanged() || af.scene.change < kViolentSceneChange ||
        monitor.evidenceFrames <= kUpheavalEvidenceFrames)
        return false;
    const float divisor = 6 / std::min(12.0f, darknessWeight(af.scene.brightness));
    const auto tolerance = saturate<Level>(static_cast<float>(monitor.referenceSceneBrightness) / divisor);
    return std::abs(monitor.referenceSceneBrightness - af.scene.brightness) > tolerance;
}

} // namespace

bool takeReferences(State& af)
{
    const std::optional<int> best = af.found.best;
    if (best && manyRecoveredTooLittle(af) && af.frame.sinceLensMoveUs <= af.optics.settleTimeUs * 5 / 2)
        return false;

    Monitor& monitor = af.monitor;
    if (!best || reachedItsPeak(af.windows[*best].a)) {
        monitor.references.taken = true;
        for (int i = 0; i < af.layout.count; ++i) {
            monitor.references.focus[i] = af.windows[i].a.value;
            monitor.references.brightness[i] = af.windows[i].brightness.value;
        }
    }
    monitor.referenceSceneBrightness = af.scene.brightness;
    monitor.evidenceFrames = 0;
    af.search.referencesDue = false;
    af.search.interrupted = false;
    return true;
}

bool monitorScene(State& af)
{
    Monitor& monitor = af.monitor;
    for (int i = 0; i < af.layout.count; ++i)
        compareWithReference(af, i);
    monitor.departed = departedFromReferences(monitor.seen, af.layout);
    if (monitor.departed)
        countUp(monitor.evidenceFrames);

    const int evidenceNeeded = af.frame.still() && af.region.subjectKnown() ? 1 : kConvincingEvidenceFrames;
    if (monitor.evidenceFrames >= evidenceNeeded)
        voidResult(af);

    // Only once the result is void: a focused scene that holds still is steady, and would be searched again and
    // again.
    bool wanted = false;
    if (af.command.status == Status::Idle) {
        findSteadyWindows(af);
        wanted = steadyEnoughToSearch(af);
    }
    monitor.seen.upheaval = inUpheaval(af);
    wanted = wanted || monitor.seen.upheaval;

    if (wanted)
        countUp(monitor.searchWantedFrames);
    else
        monitor.searchWantedFrames = 0;
    if (!monitor.departed && monitor.evidenceFrames < kConvincingEvidenceFrames)
        monitor.evidenceFrames = 0;
    return wanted;
}

} // namespace qv::aiq::af

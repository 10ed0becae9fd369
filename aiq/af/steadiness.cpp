/*
 * Judges, window by window, whether light and focus values are calm enough to start a search, then
 * whether enough windows pass. Each change is compared with a fraction of its own level, and the
 * fraction depends on the kind of frame and on how pressing the search is. The per-window pass
 * enables the windows with steady focus and counts the steady ones; the final verdict only reads
 * those counts, so it must come after that pass.
 */
#include "aiq/af/steadiness.h"

#include "common/numeric.h"

#include <cmath>

namespace qv::aiq::af {
namespace {

// Falls from its maximum at brightness 0 towards 1 in bright light. With 0.05 per level and
// strength 20, it gives about 32.4 at brightness 0 and about 16.7 at 20.
float weightByArcTangent(Level brightness, float perLevel, double strength)
{
    constexpr double kRightAngle = 1.57079;
    const double angle = std::atan(static_cast<double>(static_cast<float>(brightness) * perLevel));
    return static_cast<float>((kRightAngle - angle) * strength + 1);
}

/// A change and the level against which it is judged.
struct Change {
    Level size;
    // The floor of 1 keeps a small limit from becoming a division by zero. A limit of 10 at 6
    // eighths becomes 7, so the change must stay below a seventh of the level. At level 0 even an
    // unchanged value fails, so a window with a focus value of 0 is not enabled.
    Level level;

    /// Below level / limit, with the limit scaled by eighths: fewer tolerate more.
    bool within(int limit, int eighths = 8) const { return size < level / std::max((limit * eighths) >> 3, 1); }
};

// Eighths of a tuned limit. For a limit of 16, these run from a quarter of the level at 2 to a
// twenty-fourth at 12.
constexpr int kMuchLooser = 2;
constexpr int kLooser = 6;
constexpr int kSlightlyLooser = 7;
constexpr int kAsTuned = 8;
constexpr int kStricter = 10;
constexpr int kMuchStricter = 12;

struct Changes {
    Changes(const Window& window, bool video)
        : rise{window.a.rise, window.a.value}, lastRise{window.a.lastRise, window.a.previous},
          focus{std::abs(rise.size), rise.level}, lastFocus{std::abs(lastRise.size), lastRise.level},
          noise{window.noise, window.a.value}, unweightedBrightness{window.brightness.change, window.brightness.value}
    {
        const Brightness& light = window.brightness;
        // Only the level is weighted, not the change, so dark windows may vary more. Outside
        // video, brightness 20 counts as about 334, and a limit of 10 then allows a change of
        // about 33 instead of 2.
        const float weight = video ? weightByArcTangent(light.value, 0.0833f, 12) : darknessWeight(light.value);
        brightness = {light.change, saturate<Level>(static_cast<float>(light.value) * weight)};
        lastBrightness = {light.lastChange, saturate<Level>(static_cast<float>(light.previous) * weight)};
    }

    // The rises keep their sign, so a fall passes their limits and is bounded only by the unsigned
    // focus changes. Those are initialised from the rises, which must therefore stay declared
    // first.
    Change rise;
    Change lastRise;
    Change focus;
    Change lastFocus;
    Change noise;
    Change unweightedBrightness;
    Change brightness{};
    Change lastBrightness{};
};

struct Steadiness {
    bool brightness;
    bool focus;
};

Steadiness steadinessInVideo(const State& af, const Changes& changes)
{
    const SteadyLimits& limits = af.tuning.steadyInVideo;
    const auto judge = [&](int ofBrightness, int ofFocus, int ofNoise) {
        return Steadiness{changes.brightness.within(limits.brightnessChange, ofBrightness) &&
                              changes.lastBrightness.within(limits.lastBrightnessChange, ofBrightness),
                          changes.rise.within(limits.focusRise, ofFocus) &&
                              changes.lastRise.within(limits.lastFocusRise, ofFocus) &&
                              changes.focus.within(limits.focusChange, ofFocus) &&
                              changes.lastFocus.within(limits.lastFocusChange, ofFocus) &&
                              changes.noise.within(limits.noise, ofNoise)};
    };
    // Comes before the test for urgency, so after a search without result even an urgent one has
    // to meet the stricter limits.
    if (af.search.inconclusive > 0)
        return judge(kStricter, kMuchStricter, kStricter);
    const bool urgent = af.frame.position > af.lens.at300mm || af.monitor.seen.blurrier.clear > af.layout.third;
    if (!urgent)
        return judge(kAsTuned, kAsTuned, kAsTuned);

    // An urgent search does not wait out a change of light in the frame before, if this frame is calm enough.
    const Change nowAgainstLastLevel{changes.brightness.size, changes.lastBrightness.level};
    const bool lastChangeOver = changes.lastBrightness.within(limits.lastBrightnessChange) ||
                                nowAgainstLastLevel.within(limits.lastBrightnessChange, kLooser);
    return {changes.brightness.within(limits.brightnessChange, kLooser) && lastChangeOver,
            judge(kLooser, kLooser, kAsTuned).focus};
}

bool darkStillWithoutAssist(const State& af)
{
    // Does not look at the kind of frame; the callers check that a still is being taken.
    return af.scene.brightness < light::kDim && !af.still.assistLit;
}

Steadiness steadinessOutsideVideo(const State& af, const Changes& changes)
{
    const SteadyLimits& limits = af.tuning.steady;
    const bool forStills = af.frame.forStills();
    const bool pressed =
        (af.still.frames > 0 && darkStillWithoutAssist(af)) || af.still.frames >= af.tuning.stillFrameLimit >> 1;
    // The pressed test is an alternative and can only admit more. With a limit of 16, a change may
    // reach a twelfth of the level for stills, and a quarter once pressed.
    const auto steadyNow = [&](const Change& change, const Change& whenPressed, int limit) {
        return change.within(limit, forStills ? kLooser : kAsTuned) ||
               (pressed && whenPressed.within(limit, kMuchLooser));
    };

    // A still capture does not wait for the frame before, unless it was asked to focus on one spot as it is.
    const bool pastIgnored = af.frame.still() && (af.still.assistLit || !af.region.fromCaller);
    // Preview gets no allowance here and is held to the limits as tuned.
    const auto steadyBefore = [&](const Change& change, int limit, int inViewfinder) {
        return pastIgnored || change.within(limit, af.frame.kind == FrameKind::Viewfinder ? inViewfinder : kAsTuned);
    };

    return {steadyNow(changes.brightness, changes.unweightedBrightness, limits.brightnessChange) &&
                (forStills || changes.lastBrightness.within(limits.lastBrightnessChange)),
            steadyNow(changes.rise, changes.rise, limits.focusRise) &&
                steadyBefore(changes.lastRise, limits.lastFocusRise, kSlightlyLooser) &&
                steadyNow(changes.focus, changes.focus, limits.focusChange) &&
                steadyBefore(changes.lastFocus, limits.lastFocusChange, kLooser) &&
                (forStills || changes.noise.within(limits.noise))};
}

bool brightnessSteadyEnough(const State& af)
{
    const Scene& scene = af.scene;
    const int count = af.layout.count;
    const int steady = af.monitor.seen.steadyBrightness;
    const bool evenLight =
        2 * scene.brightness - scene.brightnesses.at(af.frame.number, 1) == scene.brightnesses.at(af.frame.number, 2);
    const bool goodLight = scene.brightness > light::kBright && (!af.frame.video() || evenLight);
    // With 25 windows, good light asks for 21 steady ones, and a still that has used half its
    // frames for more than half of them.
    return steady == count || (steady >= std::max((7 * count) >> 3, 1) && goodLight) ||
           (steady > af.layout.half && af.stillHalfSpent());
}

bool focusSteadyEnough(const State& af)
{
    const Layout& layout = af.layout;
    const int steady = af.monitor.seen.steadyFocus;
    const bool pressedStill = af.stillHalfSpent() || (af.frame.still() && darkStillWithoutAssist(af));
    const bool nearSubjectLeft =
        af.frame.position > af.lens.at300mm && af.monitor.seen.blurrier.drastic > layout.quarter;
    // With 25 windows, 21 must be steady in the ordinary case. The last alternative is the only
    // one that relaxes this for video.
    return steady > 4 * layout.count / 5 || (steady > layout.twoThirds && !af.frame.video()) ||
           (steady > layout.half && pressedStill) || (steady >= layout.twoThirds && nearSubjectLeft);
}

} // namespace

float darknessWeight(Level brightness)
{
    return weightByArcTangent(brightness, 0.05f, 20);
}

// Adds to the counts and to the enabled set without clearing them, so they must start out empty.
// In video, the counts of blurrier windows must already be filled in, as they decide urgency.
void findSteadyWindows(State& af)
{
    Observation& seen = af.monitor.seen;
    const bool video = af.frame.video();
    for (int i = 0; i < af.layout.count; ++i) {
        const Changes changes(af.windows[i], video);
        const Steadiness steady = video ? steadinessInVideo(af, changes) : steadinessOutsideVideo(af, changes);
        seen.steadyBrightness += steady.brightness;
        if (steady.focus) {
            af.trust.enabled.add(i);
            ++seen.steadyFocus;
            ++seen.passedFocusTest;
        }
    }
}

bool steadyEnoughToSearch(const State& af)
{
    // Holds back the first frame of a still while the assist light is requested, however steady
    // the windows are.
    const bool awaitingAssistLight = af.command.assistLight && af.frame.still() && af.still.frames == 0;
    return brightnessSteadyEnough(af) && !awaitingAssistLight && focusSteadyEnough(af);
}

} // namespace qv::aiq::af

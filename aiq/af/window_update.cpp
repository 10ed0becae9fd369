/*
 * Feeds one frame's sums into the per-window curves that the focus search reads.
 * resetFrameCounters has to run first: it clears onlyExposureChanged, which compensateExposure
 * sets, and the histogram and counts that updateWindows fills. compensateExposure rewrites the
 * sums in place, so it belongs before updateWindows, which puts them into the histories.
 * gradeSceneDetail comes last, because it reads the finished histogram.
 */
#include "aiq/af/window_update.h"

#include "common/numeric.h"

#include <cmath>

namespace qv::aiq::af {
namespace {

Level levelOf(std::int32_t sum)
{
    return std::max(sum, 0);
}

// ---- Exposure compensation

constexpr float kBrightnessChangeAlwaysCompensated = 0.05f;

/// Compensation would turn the curve's step round, so it matters to the search.
bool compensationMatters(Level raw, Level compensated, Level previous)
{
    // Only a previous value strictly between the two can turn the step round: raw 900 and
    // compensated 1100 around a previous 1000 make a rise out of a fall. A downward correction
    // must also end farther from the previous value than the raw one: from raw 1100, 850 counts
    // and 950 does not.
    const bool straddles = std::min(raw, compensated) < previous && previous < std::max(raw, compensated);
    return straddles && (compensated > raw || std::abs(previous - compensated) > std::abs(previous - raw));
}

// ---- Clipped highlights

/// The share of a cell's samples that are clipped.
struct ClippedShare {
    Level of256;

    // Multiplied out to stay in whole numbers: over 30 percent means 77 or more of 256.
    bool over(int percent) const { return of256 * 100 > 256 * percent; }
    bool overTwoThirds() const { return of256 * 3 > 2 * 256; }
};

constexpr int kDarkLuma = 64;
constexpr int kMidLuma = 128;
constexpr int kSharpHighlightResponse = 8192;

bool clippedEnough(const FocusWindow& sums)
{
    const ClippedShare worst{sums.maxSaturation};
    const ClippedShare mean{sums.meanSaturation};
    // A high mean is enough alone; a badly clipped worst cell needs less support from the mean the
    // worse it is.
    return (worst.over(30) && mean.over(4)) || worst.over(60) || mean.over(5) ||
           (worst.over(80) && mean.over(3) && sums.sharpnessA < contrast::kGood);
}

/// Samples also go uncounted in dark cells, which do no harm.
bool clippedByHighlight(const FocusWindow& sums)
{
    // Either the brightest cell is itself clipped while the most clipped cell is a darker one, or,
    // below, the most clipped cell is bright enough to be the highlight.
    const bool brightestCellClipped = ClippedShare{sums.saturationAtMaxLuma}.over(20) &&
                                      sums.lumaAtMaxSaturation < sums.maxLuma && sums.maxLuma > kDarkLuma;
    return brightestCellClipped || sums.lumaAtMaxSaturation > kMidLuma;
}

bool isSaturated(const FocusWindow& sums)
{
    // A strong response in the brightest cell overrules the clipping, since there is still an edge
    // to focus on.
    return sums.maxSaturation != 0 && clippedEnough(sums) && clippedByHighlight(sums) &&
           sums.responseAtMaxLuma < kSharpHighlightResponse;
}

bool tooSaturatedToSearch(const FocusWindow& sums, const Window& window, bool video)
{
    const ClippedShare worst{sums.maxSaturation};
    const ClippedShare mean{sums.meanSaturation};
    // Stricter than clippedEnough, as the window is lost to the search. The last test catches a
    // brightness jump within one frame: at a value of 1800, a change above 100.
    return mean.over(10) || (worst.overTwoThirds() && mean.over(9)) || (worst.over(90) && mean.over(4)) ||
           (worst.over(50) && mean.over(7) && video) ||
           (worst.over(60) && mean.over(7) && window.a.value < contrast::kGood) ||
           window.brightness.change > window.brightness.value / 18;
}

void checkSaturation(State& af, int index, const FocusWindow& sums)
{
    if (af.still.assistLit || !isSaturated(sums))
        return;
    // Only idle frames empty this set here, so a window marked during a search stays marked in the
    // search frames that follow. If it also stays enabled, it is missing from unsaturatedCount
    // alone.
    af.trust.saturated.add(index);
    const bool mayDrop = af.command.searching() && !af.region.subjectKnown() && !af.frame.macroRange;
    if (mayDrop && tooSaturatedToSearch(sums, af.windows[index], af.frame.video()))
        af.trust.enabled.remove(index);
}

// ---- Following the sums

void follow(Curve& curve, std::uint32_t frame, Level value)
{
    curve.history.store(frame, value);
    curve.value = value;
    curve.previous = curve.history.at(frame, 1);
    // Saved before rise and fall are overwritten below.
    curve.lastRise = curve.rise;
    curve.lastFall = curve.fall;
    const Level change = value - curve.previous;
    // A flat step sets both to 1, so neither is ever zero. Otherwise they are opposites: from 1000
    // to 1040, rise is 40 and fall is -40.
    curve.rise = change == 0 ? 1 : change;
    curve.fall = change == 0 ? 1 : -change;
}

void follow(Brightness& brightness, std::uint32_t frame, Level value)
{
    brightness.history.store(frame, value);
    brightness.value = value;
    brightness.previous = brightness.history.at(frame, 1);
    brightness.lastChange = brightness.change;
    // Unlike a curve's rise and fall, this keeps only the size of the change, not its direction.
    brightness.change = std::abs(value - brightness.previous);
}

Level recentRange(const Curve& curve, std::uint32_t frame)
{
    const auto& history = curve.history;
    // The braces matter: given a list, std::minmax returns copies, so nothing refers to the
    // temporaries afterwards.
    const auto [lowest, highest] =
        std::minmax({history.at(frame, 0), history.at(frame, 1), history.at(frame, 2), history.at(frame, 3)});
    return highest - lowest;
}

int& binOf(ContrastHistogram& histogram, Level value)
{
    // A value equal to a threshold belongs to the upper bin.
    if (value < contrast::kLow)
        return histogram.belowLow;
    if (value < contrast::kGood)
        return histogram.low;
    if (value < contrast::kStrong)
        return histogram.good;
    return value < contrast::kHigh ? histogram.strong : histogram.high;
}

// follow() does not raise a.max, so the ranks rest on the maxima as updateWindows found them.
void rankMaxima(State& af)
{
    const int count = af.layout.count;
    PerWindow<Level> maxima{};
    for (int i = 0; i < count; ++i)
        maxima[i] = af.windows[i].a.max;
    const auto ofRank = [&](int rank) {
        // Reorders only the local copy, so a second rank can be taken from the same array. With 16
        // windows the ranks are 5 and 14, counted from zero: the sixth smallest and the second
        // largest maximum.
        std::nth_element(maxima.begin(), maxima.begin() + rank, maxima.begin() + count);
        return maxima[rank];
    };
    af.census.modestMax = ofRank(count / 3);
    af.census.leadingMax = ofRank(7 * count / 8);
}

SceneDetail detailOf(const ContrastHistogram& histogram)
{
    // The order of the tests decides, as a blank scene would also pass for faint, and a faint one
    // often for soft. With 16 windows, most is 12, so 13 must agree; Rich takes at least 5 high
    // windows and none below good, Detailed at most 4 below good and one high.
    const int count = histogram.total();
    const int most = 4 * count / 5;
    const int belowGood = histogram.belowLow + histogram.low;
    if (belowGood == count && histogram.belowLow > most)
        return SceneDetail::Blank;
    if (belowGood > most)
        return SceneDetail::Faint;
    if (belowGood + histogram.good > most && histogram.high == 0)
        return SceneDetail::Soft;
    if (histogram.high > count / 4 && belowGood == 0)
        return SceneDetail::Rich;
    if (belowGood < count / 3 && histogram.high > 0)
        return SceneDetail::Detailed;
    return SceneDetail::Average;
}

// ---- Resets

void resetForIdleFrame(State& af)
{
    if (!af.search.referencesDue && af.command.finalReached)
        af.trust.enabled = {};
    af.trust.saturated = {};
    af.monitor.seen = {};
    if (!af.frame.video())
        af.monitor.lowLightHold.reset();
    // Cleared in idle frames only, so in a search the noise is the widest range seen since the
    // last idle frame.
    for (Window& window : af.windowsInUse())
        window.noise = 0;
    af.command.move = false;
}

void resetForSearchFrame(State& af)
{
    af.census.climb = {};
    af.census.drop = {};
    af.census.spread = {};
    // While refining, the drop towards macro found earlier has to survive from frame to frame.
    if (!af.search.refining)
        af.census.dropTowardsMacro = {};
    af.found = {};
}

} // namespace

bool statisticsFresh(const State& af, const FocusWindows& sums)
{
    for (int i = 0; i < af.layout.count; ++i) {
        // Zero does not count as a repeat, because an empty window can give it in frame after
        // frame.
        const Level value = levelOf(sums[i].sharpnessA);
        if (value == 0 || value != af.windows[i].a.history.at(af.frame.number, 1))
            return true;
    }
    return false;
}

void compensateExposure(State& af, FocusWindows& sums)
{
    Scene& scene = af.scene;
    // Once begun, compensation goes on without a new exposure change, until the windows disagree
    // on its direction.
    if (!scene.compensating && !scene.exposureMovedBy(kNoticeableExposureChange))
        return;

    // Worked out on a copy, since whether to use it is known only after the last window.
    FocusWindows compensated = sums;
    bool anyDarker = false;
    bool anyBrighter = false;
    for (int i = 0; i < af.layout.count; ++i) {
        const Window& window = af.windows[i];
        const Level brightness = levelOf(sums[i].lumaSum);
        const Level lost = window.brightness.history.at(af.frame.number, 1) - brightness;
        // 1 + darkening equals previous over current brightness: from 1000 to 800 it is 1.25, so
        // the sharpness grows by a quarter. A black window is left unscaled, which also avoids
        // dividing by zero.
        const float darkening = brightness == 0 ? 0 : static_cast<float>(lost) / static_cast<float>(brightness);
        for (std::int32_t* sharpness : {&compensated[i].sharpnessA, &compensated[i].sharpnessB})
            *sharpness = saturate<std::int32_t>(static_cast<float>(*sharpness) * (1 + darkening));

        if (std::abs(darkening) > kBrightnessChangeAlwaysCompensated ||
            compensationMatters(sums[i].sharpnessA, compensated[i].sharpnessA, window.a.history.at(af.frame.number, 1)))
            scene.compensating = true;
        anyDarker = anyDarker || darkening > 0;
        anyBrighter = anyBrighter || darkening < 0;
    }

    // Exposure moves all windows the same way. One darker and one brighter window together mean
    // that the scene changed, which also ends compensation already under way.
    scene.onlyExposureChanged = !(anyDarker && anyBrighter);
    scene.compensating = scene.compensating && scene.onlyExposureChanged;
    if (scene.compensating)
        sums = compensated;
}

void resetFrameCounters(State& af)
{
    Census& census = af.census;
    // The last frame's sets are kept for comparison while the new ones start empty.
    census.risingBefore = std::exchange(census.rising, {});
    census.fallingBefore = std::exchange(census.falling, {});
    census.fallingFromHigh = {};
    census.brightnessChange = {};
    census.histogram = {};

    af.trust.enabledCount = 0;
    af.trust.unsaturatedCount = 0;
    af.trust.newSuspects = 0;
    af.trust.droppedForRisingAgain = 0;
    af.scene.onlyExposureChanged = false;

    if (af.command.searching())
        resetForSearchFrame(af);
    else
        resetForIdleFrame(af);
}

void updateWindows(State& af, const FocusWindows& sums)
{
    const std::uint32_t frame = af.frame.number;
    af.frame.positions.store(frame, af.frame.position);
    for (int i = 0; i < af.layout.count; ++i) {
        Window& window = af.windows[i];
        follow(window.a, frame, levelOf(sums[i].sharpnessA));
        follow(window.b, frame, levelOf(sums[i].sharpnessB));
        follow(window.brightness, frame, levelOf(sums[i].lumaSum));
        window.noise = std::max(window.noise, recentRange(window.a, frame));
        ++binOf(af.census.histogram, window.a.value);

        // Must follow the three follow() calls, whose new value and brightness change it reads,
        // and precede the count, as it may disable the window.
        checkSaturation(af, i, sums[i]);
        if (af.trust.enabled.has(i)) {
            ++af.trust.enabledCount;
            af.trust.unsaturatedCount += !af.trust.saturated.has(i);
        }
    }
    if (af.command.searching())
        rankMaxima(af);
}

void gradeSceneDetail(State& af)
{
    // The total falls short when updateWindows was skipped for stale statistics; the last grade
    // then stands.
    if (af.census.histogram.total() == af.layout.count)
        af.census.detail = detailOf(af.census.histogram);
}

} // namespace qv::aiq::af

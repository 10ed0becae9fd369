/*
 * Turns percentiles of the luma histogram into a black point, a white point and a signed curve
 * strength. levelsFor derives the three independently from one ToneSpread, and their gradual
 * decisions go through fade, in integer steps. Nothing is kept between calls, so steadying the
 * levels over time is left to the caller.
 */
#include "aiq/gbce/tone_levels.h"

#include "common/numeric.h"

#include <algorithm>
#include <cmath>

namespace qv::aiq::gbce {
namespace {

constexpr float kLowestEv = -10;

/// Goes from `atLow` to `atHigh` in 64 steps as `measure` crosses the ramp.
int fade(int measure, Ramp ramp, int atLow, int atHigh)
{
    // Both ends return before the division, so it sees high above low even for a ramp whose ends
    // coincide.
    if (measure >= ramp.high)
        return atHigh;
    if (measure <= ramp.low)
        return atLow;
    const int step = (measure - ramp.low) * 64 / (ramp.high - ramp.low);
    return (atLow * 64 + step * (atHigh - atLow)) >> 6;
}

int blackPoint(const ToneSpread& spread, const ToneTuning& tuning)
{
    // With darkest at 13 and an offset of 3, 10 levels are unused; a shadow ratio of 1843 on the
    // default ramp is step 32, which gives a black point of 5.
    const int unused = std::max(spread.darkest - tuning.blackOffset, 0);
    return std::min(fade(spread.shadowRatioQ10(), tuning.shadowRatioQ10, 0, unused), tuning.maxBlack);
}

int whitePoint(const ToneSpread& spread, int brightness, float ev, const ToneTuning& tuning)
{
    const int highlights = fade(spread.highlightRatioQ10(), tuning.highlightRatioQ10, spread.white, spread.specular);
    const int headroom = fade(spread.rangeRatioQ10(), tuning.rangeRatioQ10, tuning.minHeadroom, tuning.maxHeadroom);
    if (highlights + headroom >= kInputRange)
        return kInputRange;

    int white = fade(brightness, tuning.stretchBrightness, kInputRange, highlights + headroom);
    // A negative ev raises the white point, so the picture is stretched less: -1 without an offset
    // turns 120 into 240.
    if (ev >= kLowestEv && ev < 0)
        white = std::min(saturate<int>(static_cast<float>(white) * std::exp2(-(ev + tuning.evOffset))), kInputRange);
    return std::max(white, tuning.minWhite);
}

int strength(const ToneSpread& spread, int brightness, const ToneTuning& tuning)
{
    const int contrast = spread.rangeRatioQ10() * 255 / spread.peak;
    const int byBrightness = fade(brightness, tuning.contrastBrightness, 0, kOneQ10);
    const int byContrast = fade(contrast, tuning.contrast, 0, kOneQ10);
    const int highContrast = (byBrightness * byContrast + kOneQ10 / 2) >> 10;
    // Low light counts only when the high-contrast share rounds to 0, so the sign selects one set
    // of curves.
    return highContrast != 0 ? highContrast : fade(brightness, tuning.lowLightBrightness, -kOneQ10, 0);
}

} // namespace

ToneSpread::ToneSpread(const Histogram& luma, const Percentiles& at)
    : darkest(luma.percentile(at.darkest)), shadows(luma.percentile(at.shadows)), median(luma.percentile(at.median)),
      lights(luma.percentile(at.lights)), white(luma.percentile(at.white)), specular(luma.percentile(at.specular)),
      peak(luma.percentile(at.peak))
{
}

Levels levelsFor(const ToneSpread& spread, int brightness, float ev, const ToneTuning& tuning)
{
    return {blackPoint(spread, tuning), whitePoint(spread, brightness, ev, tuning),
            strength(spread, brightness, tuning)};
}

} // namespace qv::aiq::gbce

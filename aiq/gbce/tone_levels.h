// Reads from the luma histogram how far a picture can be stretched, and which curve suits it.
//
// The black point rises only in a scene with real shadows. The white point comes down to the highlights, plus some
// headroom, but not in the dark, where stretching would mostly show noise.
#pragma once

#include "aiq/gbce/tone_tuning.h"
#include "aiq/statistics/histograms.h"

namespace qv::aiq::gbce {

inline constexpr int kOneQ10 = 1024;

struct Levels {
    int black = 0;
    int white = kInputRange;
    int strengthQ10 = 0; ///< toward the curves for high contrast; negative: toward those for low light
};

/// The levels at the tuning's percentiles, each at least 1.
struct ToneSpread {
    ToneSpread(const Histogram& luma, const Percentiles& at);

    int darkest;
    int shadows;
    int median;
    int lights;
    int white;
    int specular;
    int peak;

    int rangeRatioQ10() const { return lights * kOneQ10 / shadows; }
    int shadowRatioQ10() const { return median * kOneQ10 / shadows; }
    int highlightRatioQ10() const { return peak * kOneQ10 / lights; }
};

/// `ev` is the exposure compensation: a picture that was darkened on purpose is not stretched back.
Levels levelsFor(const ToneSpread& spread, int brightness, float ev, const ToneTuning& tuning);

} // namespace qv::aiq::gbce

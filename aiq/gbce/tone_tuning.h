// The tuning of the tone curves: record 0x102, or the defaults.
#pragma once

#include "tuning/tuning_records.h"

#include <cstdint>
#include <span>

namespace qv::aiq::gbce {

/// Black and white points are levels of the histograms, from 0 to this.
inline constexpr int kInputRangeBits = 8;
inline constexpr int kInputRange = 1 << kInputRangeBits;

/// The values of a measure between which its effect fades in.
struct Ramp {
    int low = 0;
    int high = 0;
};

/// Fractions of the luma histogram.
struct Percentiles {
    float darkest = 0.005F;
    float shadows = 0.1F;
    float median = 0.5F;
    float lights = 0.9F;
    float white = 0.993F;    ///< the white point of an ordinary scene...
    float specular = 0.999F; ///< ...and of one with small, strong highlights
    float peak = 0.999F;
};

struct ToneTuning {
    static constexpr std::size_t kMaxEntries = 10;

    /// The records must outlive the tuning.
    explicit ToneTuning(const tuning::TuningRecords& records);

    /// The ordinary curves, then those for high contrast and for low light. Empty without the record.
    std::span<const tuning::ToneRecord::Entry> entries;
    std::uint32_t selector = 1; ///< QV_AIQ_GBCE_*
    Percentiles percentiles;

    // The black point.
    Ramp shadowRatioQ10{1228, 2457};
    int blackOffset = 3;
    int maxBlack = 8;

    // The white point.
    Ramp stretchBrightness{10, 100};
    Ramp highlightRatioQ10{2048, 6144};
    Ramp rangeRatioQ10{3174, 6144};
    int minHeadroom = 35;
    int maxHeadroom = 48;
    int minWhite = 96;
    float evOffset = 0;

    // The blend with the other curves.
    Ramp contrast{5120, 15360};
    Ramp contrastBrightness{1500, 5000};
    Ramp lowLightBrightness{10, 200};

    std::uint32_t smoothingUs = 500'000;
};

} // namespace qv::aiq::gbce

// Tells 50 Hz mains from 60 Hz by the bands that flickering light draws on a rolling-shutter sensor.
//
// Bands that drift stand out in the ratio of two successive frames, where the scene cancels. Bands that stand still are
// looked for in the high-passed rows of one frame. Their spacing and the readout time give a frequency, which counts
// once three frames agree on the spacing and five on the frequency.
#pragma once

#include "aiq/ae/band_spacing.h"
#include "aiq/statistics/grids.h"
#include "common/temporal_filter.h"

#include <qv/aiq.h>

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace qv::aiq::ae {

/// The mains that the band frequencies of the last frames agree on: QV_AIQ_FLICKER_50HZ or _60HZ, else
/// QV_AIQ_FLICKER_AUTO. `medianHz` is the median of `recentHz`; their mean distance from it must be small.
std::uint32_t mainsOf(std::int64_t medianHz, std::span<const std::int32_t> recentHz);

class FlickerDetector {
public:
    explicit FlickerDetector(GridSize maxGrid);

    /// Takes the next frame. Returns QV_AIQ_FLICKER_50HZ or _60HZ, or QV_AIQ_FLICKER_AUTO while undecided.
    std::uint32_t decide(const LumaMap& luma, std::int32_t readoutUs);

private:
    static constexpr std::size_t kSpacingFrames = 3;
    static constexpr std::uint32_t kFrequencyFrames = 5;

    struct Estimate {
        BandSpacing spacing;
        float halfPeriod = 0; ///< rows; 0 when the bands cover too little of the frame
    };

    void sumRows(const LumaMap& luma);
    Estimate driftingBands(float longestHalfPeriod);
    Estimate standingBands(float longestHalfPeriod);
    float steadyHalfPeriod();
    std::uint32_t classify(std::int32_t frequencyHz);

    std::vector<std::int32_t> rowSums_;
    std::vector<std::int32_t> previousRowSums_;
    std::vector<std::int32_t> profile_;
    GridSize size_;
    int framesOfThisSize_ = 0; ///< counted only as far as the warm-up goes

    std::uint64_t frames_ = 0;
    std::array<Estimate, kSpacingFrames> estimates_{};
    bool steady_ = false;
    TemporalFilter<std::int32_t> frequenciesHz_{FilterKind::Median, kFrequencyFrames};
    std::uint32_t decision_ = QV_AIQ_FLICKER_AUTO;
};

} // namespace qv::aiq::ae

// Tells 50 Hz mains from 60 Hz by the bands that flickering light draws on a rolling-shutter sensor.
//
// Bands that drift stand out in the ratio of two successive frames, where the scene cancels. Bands that stand still are
// looked for in the high-passed rows of one frame. Their spacing and the readout time give a frequency, which counts
// once three frames agree on the spacing and five on the frequency.
//
// Bands stand still when the frame time is a whole number of flicker periods. So the frame time also tells which
// mains one frame may be read for: at a frame rate where a mains' bands drift, a reading of it in the rows of one frame
// is a misreading, such as the steps of rounded rows on a plain wall. And where one mains' bands stand still while the
// other's drift, a frame cannot show the first apart from the scene, but the second would soon be seen: once it has
// not been for a while, the first is the one to avoid. Avoiding a flicker that is not there costs only some of the
// exposure time's freedom, and if the other mains flickers after all, its bands grow and drift into sight.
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

    /// Takes the next frame, `frameTimeUs` after the last one that it took (0 when unknown), which it compares with.
    /// Returns QV_AIQ_FLICKER_50HZ or _60HZ, or QV_AIQ_FLICKER_AUTO while undecided.
    std::uint32_t decide(const LumaMap& luma, std::int32_t readoutUs, std::int64_t frameTimeUs);

    /// The mains whose bands would stand still, once the other's drifting bands have long not been seen; else
    /// QV_AIQ_FLICKER_AUTO.
    std::uint32_t unseenMains() const;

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
    void watchForDrift(const Estimate& estimate, float rowsPerQuarterSecond, std::int64_t frameTimeUs);
    bool isFrameOfTheRate(std::int64_t frameTimeUs);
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

    std::int64_t frameRateUs_ = 0; ///< the frame time that frames keep to; 0 until known
    std::int64_t newRateUs_ = 0;   ///< another frame time, which the last frames kept to
    int framesAtNewRate_ = 0;
    std::uint32_t standingMains_ = QV_AIQ_FLICKER_AUTO; ///< mainsStandingAlone() of the frame rate
    int framesWithoutDrift_ = 0;                        ///< counted only as far as it matters
};

} // namespace qv::aiq::ae

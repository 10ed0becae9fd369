// Global brightness and contrast enhancement (GBCE): tone curves that follow the scene.
//
// Each frame gives a black point, a white point and a blend strength. They are smoothed over time, and the tuning's
// curves are blended and stretched by them.
#pragma once

#include "aiq/gbce/curve_stretch.h"
#include "aiq/statistics/statistics_handler.h"
#include "common/temporal_filter.h"

#include <vector>

namespace qv::aiq {

class ToneEnhancer {
public:
    /// `calibration` must outlive it. Throws when the statistics have no room for its percentiles.
    ToneEnhancer(const tuning::CalibrationSet& calibration, StatisticsHandler& statistics, tuning::Makernote makernote);
    ToneEnhancer(const ToneEnhancer&) = delete;
    ToneEnhancer& operator=(const ToneEnhancer&) = delete;

    /// Both arguments may be null; without histograms the levels stay. Null when the tuning has no curves.
    qv_aiq_gbce_output* run(const FrameStatistics* frame, const qv_aiq_gbce_settings* settings);

private:
    using Table = std::vector<std::uint16_t> tuning::ToneRecord::Entry::*;
    using CurveBuilder = void (*)(const gbce::TableBlend&, gbce::ActiveRange, std::span<std::uint16_t>);

    void measure(const FrameStatistics& frame, float ev);
    gbce::Levels smoothedLevels() const;
    void rebuild(std::span<std::uint16_t> curve, Table table, CurveBuilder build, std::uint32_t selector) const;
    void noteSetUp() const;
    void noteFilter() const;

    gbce::ToneTuning tuning_;
    tuning::Makernote makernote_;
    TemporalFilter<std::int32_t> levelFilter_;
    std::vector<std::uint16_t> toneCurve_;
    std::vector<std::uint16_t> gainCurve_;
    qv_aiq_gbce_output output_{};
};

} // namespace qv::aiq

// Takes in each frame's statistics and owns whatever outlasts a frame: calibration, metering weights and filters.
//
// There are two sets of frame storage. Frames lit by the flash go to the second, so that the last frame of ambient
// light stays at hand for comparison. Everything is allocated here, at creation.
#pragma once

#include "aiq/statistics/change_meters.h"
#include "aiq/statistics/color_calibration.h"
#include "aiq/statistics/frame_statistics.h"
#include "aiq/statistics/metering_weights.h"
#include "common/temporal_filter.h"
#include "tuning/calibration_set.h"
#include "tuning/makernote.h"

namespace qv::aiq {

class StatisticsHandler {
public:
    /// Keeps every sum over the cells within 31 bits.
    static constexpr std::size_t kMaxCells = std::size_t{1} << 20;

    /// `calibration` must outlive the handler. Throws when a side of `maxGrid` exceeds 65535, or its cells kMaxCells.
    StatisticsHandler(const tuning::CalibrationSet& calibration, GridSize maxGrid, tuning::Makernote makernote = {});

    /// The frame stays valid until the next one of the same set.
    const FrameStatistics& set(const qv_aiq_frame_statistics& input);

    /// Makes Histogram::percentile answer for this fraction. False once 20 are registered.
    bool registerPercentile(float fraction) { return percentiles_.add(fraction); }

    /// Only its cell count limits a grid.
    GridSize maxGrid() const { return maxGrid_; }
    const ColorCalibration& colors() const { return colors_; }

private:
    friend class FrameStatistics;

    ColorCorrection correctionFor(const qv_aiq_frame_statistics& input) const;
    void writeMakernote(const qv_aiq_frame_statistics& input, const FrameStatistics& frame) const;

    const tuning::CalibrationSet& calibration_;
    GridSize maxGrid_;
    tuning::Makernote makernote_;
    ColorCalibration colors_;
    PercentileList percentiles_;

    MeteringWeights weights_;
    SceneChangeMeter sceneChange_;
    FocusChangeMeter focusChange_;
    TemporalFilter<std::int32_t> brightnessFilter_{FilterKind::TimedTrimmedMean, 34};
    TemporalFilter<std::int32_t> backlightFilter_{FilterKind::Mean, 7};

    std::uint64_t frameCount_ = 0;
    FrameStatistics ambientFrame_;
    FrameStatistics flashFrame_;
};

} // namespace qv::aiq

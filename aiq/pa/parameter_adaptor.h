// The parameter adaptor (PA): turns the white point and the exposure of a frame into what the ISP needs for colour,
// namely a colour matrix, a saturation factor, black levels and lens-shading tables.
#pragma once

#include "aiq/pa/black_levels.h"
#include "aiq/pa/lens_shading.h"
#include "aiq/statistics/statistics_handler.h"

namespace qv::aiq {

class ParameterAdaptor {
public:
    /// `calibration` and `statistics` must outlive it. Throws without characterisation record 10.
    ParameterAdaptor(const tuning::CalibrationSet& calibration, const StatisticsHandler& statistics,
                     tuning::Makernote makernote);
    ParameterAdaptor(const ParameterAdaptor&) = delete;
    ParameterAdaptor& operator=(const ParameterAdaptor&) = delete;

    /// Without a white point nothing changes; without histograms, only the matrix. `frame` may be null.
    qv_aiq_pa_output& run(const FrameStatistics* frame, const qv_aiq_pa_settings& settings);

private:
    void noteColors() const;

    const tuning::CalibrationSet& calibration_;
    const ColorCalibration& colors_;
    tuning::Makernote makernote_;
    pa::LensShading shading_;

    std::vector<float> lightWeights_;
    Matrix3 matrix_ = kIdentityMatrix;
    pa::BlackLevels blackLevels_{};
    qv_aiq_pa_output output_{nullptr, matrix_.data(), blackLevels_.data(), 1, 0};
};

} // namespace qv::aiq

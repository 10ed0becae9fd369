// Everything that a configuration builds, and the work of a frame.
#pragma once

#include "dvs/detect_coefficients.h"
#include "dvs/displacement_limits.h"
#include "dvs/global_motion.h"
#include "dvs/morph_grid.h"
#include "dvs/suspension.h"

#include <optional>

namespace qv::dvs {

class Logs;

struct MotionEstimator {
    MotionEstimator(const MeasurementGrid& grid, std::size_t axisCount, float rollingSpeed)
        : local(grid), global(grid, axisCount, rollingSpeed)
    {
    }

    LocalMotion local;
    GlobalMotion global;
};

class Stream {
public:
    /// Throws when the setup cannot be served.
    Stream(const qv_dvs2_setup& setup, float zoom, const Tuning& tuning, const LensDistortion& lens, Printer print);
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;

    bool takeStatistics(const qv_dvs2_stat_planes& statistics);
    /// Only for a stream with an estimator.
    void stabilise(std::uint32_t frameNumber, Logs& logs);
    void computeMorphGrid();

    /// False, and nothing changes, when the GDC cannot follow even the shifts at that zoom.
    bool setZoom(float zoom);
    void setCutOffFrequencies(const PerAxis& frequencies);
    void setLens(const LensDistortion& lens) { warp_.lens = lens; }
    void setMinLocalMotion(float motion) { minLocalMotion_ = motion; }
    void setNonBlankRatio(float ratio);
    void setWaveLength(float waveLength);
    void forgetLastFrame();

    const qv_dvs2_setup& setup() const { return setup_; }
    const MeasurementGrid& grid() const { return grid_; }
    const DetectCoefficients& horizontalCoefficients() const { return horizontalCoefficients_; }
    const DetectCoefficients& verticalCoefficients() const { return verticalCoefficients_; }
    const std::optional<MotionEstimator>& estimator() const { return estimator_; }
    const std::array<Suspension, kAxes>& suspensions() const { return suspensions_; }
    const Warp& warp() const { return warp_; }
    const MorphGrid& morphGrid() const { return morphGrid_; }

private:
    float rollingSpeed() const;
    float reserveForRollingShutter(std::size_t axis, float motion);
    void printMembers(const PerAxis& cutOffFrequencies) const;

    Printer print_;
    qv_dvs2_setup setup_;
    AxisWeights weights_;
    float minLocalMotion_;
    DisplacementLimits room_;

    MeasurementGrid grid_;
    DetectCoefficients horizontalCoefficients_;
    DetectCoefficients verticalCoefficients_;
    std::optional<MotionEstimator> estimator_; ///< empty for a stream that is only zoomed
    std::array<Suspension, kAxes> suspensions_;
    Warp warp_;
    MorphGrid morphGrid_;
};

} // namespace qv::dvs

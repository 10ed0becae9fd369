// Lens-shading control: keeps the ISP's shading tables matched to the light and to the sensor's crop.
#pragma once

#include "aiq/pa/light_estimator.h"
#include "aiq/pa/shading_schedule.h"
#include "aiq/pa/shading_tables.h"
#include "tuning/calibration_set.h"

#include <memory>

namespace qv::aiq::pa {

class LensShading {
public:
    /// `calibration` must outlive it. Throws without characterisation record 10.
    LensShading(const tuning::CalibrationSet& calibration, GridSize maxGrid);

    /// Null when the tables in use are to stay, and always when the record holds no gains. `frame` has histograms.
    qv_aiq_shading* run(const FrameStatistics& frame, const ShadingConditions& now);

    const Weights& weights() const { return schedule_.weights(); }

private:
    const tuning::Shading& shading_;
    std::optional<tuning::SensorFormat> sensor_;
    std::vector<std::uint32_t> gridCcts_;
    ShadingSchedule schedule_;
    std::unique_ptr<LightEstimator> estimator_; ///< optional
    Weights target_;
    ShadingTables tables_;
};

} // namespace qv::aiq::pa

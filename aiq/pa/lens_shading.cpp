/*
 * Decides for each frame whether new shading tables are due, and mixes them. The schedule chooses
 * the action; a new target starts as weights by colour temperature, which the estimator may
 * refine, and the schedule then moves toward it and says whether to mix.
 */
#include "aiq/pa/lens_shading.h"

#include "common/maths.h"
#include "common/status.h"

namespace qv::aiq::pa {
namespace {

const tuning::Shading& requireShading(const tuning::Characterisation& cmc)
{
    // Checked in a helper because the reference member must be bound in the initialiser list,
    // before the members built from it.
    if (!cmc.shading)
        throw Error(QV_ERR_DATA);
    return *cmc.shading;
}

} // namespace

LensShading::LensShading(const tuning::CalibrationSet& calibration, GridSize maxGrid)
    : shading_(requireShading(calibration.cmc)), sensor_(calibration.cmc.sensor),
      schedule_(ShadingTuning(calibration.records.shading), shading_.grids.size()), target_(shading_.grids.size()),
      tables_(shading_)
{
    for (const tuning::ShadingGrid& grid : shading_.grids)
        gridCcts_.push_back(cctFromXyMcCamy(grid.light.x(), grid.light.y()));

    const bool wanted = ShadingTuning(calibration.records.shading).level >= ShadingTuning::Level::Estimated;
    if (wanted && sensor_ && isKnown(sensor_->order)) {
        // If the estimator cannot be built, the pointer stays null and the weights by temperature
        // are used as they are.
        estimator_ =
            guardedOr(nullptr, [&] { return std::make_unique<LightEstimator>(shading_, sensor_->order, maxGrid); });
    }
}

qv_aiq_shading* LensShading::run(const FrameStatistics& frame, const ShadingConditions& now)
{
    if (shading_.grids.empty() || shading_.width == 0 || shading_.height == 0)
        return nullptr;
    const ShadingSchedule::Action action = schedule_.decide(now);
    if (action == ShadingSchedule::Action::None)
        return nullptr;

    const GridCrop crop = gridCropOf(now.crop, sensor_, shading_);
    if (action == ShadingSchedule::Action::NewTarget) {
        weighByTemperature(gridCcts_, now.cct, target_);
        // The tables still hold the previous mix here, which is what the estimator needs to know.
        // Mixing first would pass it the wrong correction.
        if (estimator_)
            estimator_->refine(target_, frame, now.cct, crop, tables_);
        schedule_.setTarget(target_, now.timeUs);
    }
    return schedule_.advance(now) ? &tables_.mix(schedule_.weights(), crop) : nullptr;
}

} // namespace qv::aiq::pa

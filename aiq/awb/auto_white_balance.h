// Auto white balance: finds the colour of the light.
//
// A frame's usable cells (grid_sample.h) give a first estimate (estimators.h), which is refined from the cells near the
// locus of real lights (refinement.h), checked against a face (skin_tone.h) and smoothed over time (smoother.h). Frames
// lit by the flash go their own way (flash_light.h) and leave no trace in the smoothing.
#pragma once

#include "aiq/awb/estimators.h"
#include "aiq/awb/flash_light.h"
#include "aiq/awb/refinement.h"
#include "aiq/awb/skin_tone.h"
#include "aiq/awb/smoother.h"
#include "aiq/statistics/statistics_handler.h"

#include <qv/aiq.h>

namespace qv::aiq {

class AutoWhiteBalance {
public:
    /// `calibration` must outlive this. Without a locus in it, the estimators alone decide and no mode restricts them.
    AutoWhiteBalance(const tuning::CalibrationSet& calibration, StatisticsHandler& statistics,
                     tuning::Makernote makernote);
    AutoWhiteBalance(const AutoWhiteBalance&) = delete;
    AutoWhiteBalance& operator=(const AutoWhiteBalance&) = delete;

    /// Before the first statistics `frame` is null, and the output keeps its initial value.
    qv_status run(const FrameStatistics* frame, const qv_aiq_awb_settings& settings);

    qv_aiq_awb_output& output() { return output_; }

private:
    struct Decision {
        awb::Point white;
        float distance = 0; ///< from convergence
    };

    /// What a frame of ambient light went by, numbered for the makernote.
    enum class Method : std::uint32_t { EarlierFrames = 0, Measurement = 1, MiddleOfRange = 2 };

    const awb::Locus* locus() const { return locus_ ? &*locus_ : nullptr; }

    Decision decide(const FrameStatistics& frame, const qv_aiq_awb_settings& settings);
    Decision followAmbientLight(const FrameStatistics& frame, const qv_aiq_awb_settings& settings);
    Decision withoutMeasurement(const qv_aiq_cct_range& restriction) const;
    qv_aiq_cct_range restrictionOf(const qv_aiq_awb_settings& settings) const;
    bool holds(std::uint32_t mode, float greyEvidence) const;
    float duringStartUp(float distance) const;
    awb::Point preferredWhite(const FrameStatistics& frame, const awb::Point& white, std::uint32_t cct) const;
    void writeNotes();

    tuning::Makernote makernote_;
    const awb::Record* record_;
    awb::Tuning tuning_;
    std::optional<awb::Locus> locus_;

    awb::GridSampler sampler_;
    awb::Estimators estimators_;
    std::optional<awb::Refinement> refinement_; ///< with a locus
    awb::SkinTone skin_;
    awb::FlashLight flash_;
    awb::Smoother smoother_;

    qv_aiq_awb_output output_{1, 1, 1, 1, 5500, 0};
    std::optional<std::uint32_t> lastMode_;
    std::uint64_t runCount_ = 0;
};

} // namespace qv::aiq

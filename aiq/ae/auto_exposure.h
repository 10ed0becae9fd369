// Auto exposure: decides the exposure of a coming frame from the statistics of a past one.
//
// A run has two halves. The first chooses a total exposure and a flash state. The second shares the total between time
// and gain, and rounds them to the sensor's registers.
//
// A sensor answers some frames late. So a new total is computed only every few frames, or when the frame shows the last
// one, and the runs between spread the step over themselves. Stills and changes of EV take their step at once.
#pragma once

#include "aiq/ae/ae_tuning.h"
#include "aiq/ae/camera_model.h"
#include "aiq/ae/convergence.h"
#include "aiq/ae/flash_control.h"
#include "aiq/ae/flicker_control.h"
#include "aiq/ae/metering_pattern.h"
#include "aiq/ae/target.h"
#include "aiq/aiqd.h"
#include "aiq/statistics/frame_statistics.h"
#include "tuning/calibration_set.h"

#include <qv/aiq.h>

#include <cstdint>
#include <optional>

namespace qv::aiq {

class AutoExposure {
public:
    /// Throws when the statistics have no room for its percentiles.
    AutoExposure(const tuning::CalibrationSet& calibration, const PersistentData& aiqd, StatisticsHandler& statistics,
                 const tuning::Makernote& makernote);
    AutoExposure(const AutoExposure&) = delete;
    AutoExposure& operator=(const AutoExposure&) = delete;

    qv_aiq_ae_output& output() { return output_; }
    qv_aiq_ae_bracket_set& bracketSet() { return bracketSet_; }

    /// Updates output(). `frame` is null before the first statistics.
    qv_status run(const FrameStatistics* frame, const qv_aiq_ae_settings& settings)
    {
        return run(frame, settings, output_);
    }

    /// Updates bracketSet().
    qv_status bracket(const FrameStatistics* frame, const qv_aiq_ae_bracket_request& request);

    Bytes aiqdRecord(AiqdRecord record) const { return flicker_.aiqdRecord(record); }

private:
    struct Run;

    /// What the first half of a run hands to the second.
    struct Decision {
        std::int32_t total;
        std::uint32_t flashState;
    };

    /// Total exposures.
    struct Course {
        std::int32_t goal = 0;            ///< what the last computation asked for
        std::int32_t current = 0;         ///< the end of the present step towards it
        std::optional<std::int32_t> base; ///< the start of that step
        int phase = 0;                    ///< frames since the last computation, round the interpolation cycle
    };

    struct LastRun {
        std::uint64_t frameTimeUs = 0;
        qv_aiq_frame_kind frameKind = QV_AIQ_FRAME_PREVIEW;
        std::uint32_t flashState = QV_AIQ_FLASH_OFF;
        std::int32_t exposureTimeUs = 0;
        float ev = 0;
        bool held = false;
    };

    qv_status run(const FrameStatistics* frame, const qv_aiq_ae_settings& settings, qv_aiq_ae_output& output);
    Run describe(const FrameStatistics* frame, const qv_aiq_ae_settings& settings, qv_aiq_ae_output& output) const;
    void countHeldFrames(const Run& run);

    Decision decide(const Run& run);
    bool isTimeToCompute(const Run& run) const;
    Decision compute(const Run& run);
    bool isOutOfStillFrames(const Run& run);
    void stepTowards(std::int32_t goal, const Run& run);
    std::uint32_t decideFlash(const Run& run, std::int32_t total);

    void apply(Decision decision, const Run& run);
    std::int32_t interpolated(std::int32_t total) const;
    ae::ExposureProgram programFor(const Run& run, qv_aiq_frame_kind frameKind) const;
    void plan(std::int32_t total, const ae::ExposureProgram& program, const Run& run);

    void record(const Run& run) const;
    void remember(const Run& run);

    const ae::Tuning tuning_;
    const ae::CameraModel camera_;
    tuning::Makernote makernote_;

    ae::MeteringPattern metering_;
    ae::TargetFinder target_;
    ae::ExposureSmoother smoother_;
    ae::FlickerControl flicker_;
    ae::FlashControl flash_;

    Course course_;
    LastRun last_;
    int deadBand_;
    std::int64_t heldFrames_ = 0;
    std::int64_t stillFrames_ = 0;

    qv_aiq_weight_map weightMap_;
    qv_aiq_exposure exposure_{};
    qv_aiq_sensor_exposure sensorExposure_{};
    qv_aiq_flash_setting flashSetting_{};
    qv_aiq_ae_output output_{};
    qv_aiq_ae_bracket_set bracketSet_{};
};

} // namespace qv::aiq

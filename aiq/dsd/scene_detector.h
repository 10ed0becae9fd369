// Scene detection (DSD): asks a list of detectors in turn and takes the first answer. The scene that is reported
// changes only when eight frames in a row agree.
#pragma once

#include "aiq/dsd/print_detector.h"
#include "aiq/dsd/scene_cues.h"
#include "aiq/statistics/statistics_handler.h"

namespace qv::aiq {

class SceneDetector {
public:
    explicit SceneDetector(StatisticsHandler& statistics);

    /// `frame` may be null: nothing is then detected in it.
    qv_aiq_scene run(const FrameStatistics* frame, const qv_aiq_dsd_settings& settings);

private:
    qv_aiq_scene classify(const dsd::Observation& seen);

    dsd::FireworkDetector fireworks_;
    dsd::PrintDetector print_;
    dsd::ActionDetector action_;

    qv_aiq_scene reported_ = QV_AIQ_SCENE_NONE;
    qv_aiq_scene latest_ = QV_AIQ_SCENE_NONE;
    int agreeingFrames_ = 0;
};

} // namespace qv::aiq

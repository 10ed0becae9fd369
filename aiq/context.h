// The handle of the 3A library: the calibration, the statistics, and the state of each algorithm.
#pragma once

#include "aiq/aiqd.h"
#include "aiq/statistics/statistics_handler.h"
#include "tuning/calibration_set.h"
#include "tuning/makernote.h"

#include <qv/aiq.h>

#include <memory>

namespace qv::aiq {

class AutoExposure;
class AutoFocus;
class AutoWhiteBalance;
class ParameterAdaptor;
class SceneDetector;
class ToneEnhancer;

} // namespace qv::aiq

/// A part that could not be created is null, and its entry points return a status. Members are destroyed in reverse
/// order, so each may keep references to those before it.
struct qv_aiq_context {
    qv_aiq_context(const qv_aiq_tuning_binary* tuning, const qv_data_ref* nvm, const qv_data_ref* incomingAiqd,
                   qv::aiq::GridSize maxGrid, const qv_cmc_sections* cmc, qv_mkn_buffer* store);
    ~qv_aiq_context();
    qv_aiq_context(const qv_aiq_context&) = delete;
    qv_aiq_context& operator=(const qv_aiq_context&) = delete;

    qv::tuning::Makernote makernote;
    qv::aiq::PersistentData aiqd;
    qv::tuning::CalibrationSet calibration;
    std::unique_ptr<qv::aiq::StatisticsHandler> statistics; ///< without it there are no algorithms either
    const qv::aiq::FrameStatistics* frame = nullptr;        ///< the last one; null before the first

    std::unique_ptr<qv::aiq::AutoWhiteBalance> whiteBalance;
    std::unique_ptr<qv::aiq::AutoExposure> exposure;
    std::unique_ptr<qv::aiq::AutoFocus> focus;
    std::unique_ptr<qv::aiq::SceneDetector> scenes;
    std::unique_ptr<qv::aiq::ToneEnhancer> tone;
    std::unique_ptr<qv::aiq::ParameterAdaptor> adaptor;

private:
    void createAlgorithms();
};

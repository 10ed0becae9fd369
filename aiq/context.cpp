/*
 * The constructor builds the context in a fixed order: the module's data, the calibration made
 * from it, the statistics, and then the algorithms, which are handed what came before. tryCreate()
 * turns a throwing constructor into a null member, so one failed algorithm does not stop the
 * others, while failed statistics leave all of them null.
 */
#include "aiq/context.h"

#include "aiq/ae/auto_exposure.h"
#include "aiq/af/auto_focus.h"
#include "aiq/awb/auto_white_balance.h"
#include "aiq/dsd/scene_detector.h"
#include "aiq/gbce/tone_enhancer.h"
#include "aiq/pa/parameter_adaptor.h"
#include "common/status.h"

#include <qv/log.h>
#include <qv/nvm.h>

#include <string_view>
#include <utility>

namespace qv::aiq {
namespace {

constexpr const char* kVersion = "v2.0_002.000";
constexpr qv_mkn_dnid kNoteNvmImage = 10;
constexpr qv_mkn_dnid kNoteVersion = 118;

/// Null when the constructor throws.
template <typename Part, typename... Arguments>
std::unique_ptr<Part> tryCreate(Arguments&&... arguments)
{
    return guardedOr(nullptr, [&] { return std::make_unique<Part>(std::forward<Arguments>(arguments)...); });
}

using NvmContent = std::unique_ptr<qv_nvm_content, void (*)(qv_nvm_content*)>;

/// Null without a sound image: the module is then taken to be a typical one.
NvmContent loadNvm(const qv_data_ref* image, const tuning::Makernote& makernote)
{
    qv_nvm_content* content = nullptr;
    if (image && image->data) {
        makernote.replace(QV_MKN_FMT_U8, kNoteNvmImage, bytesOf(image));
        // The outcome shows in the pointer alone: if it stays null, unique_ptr does not call its
        // deleter.
        qv_nvm_parse(image, &content);
    }
    return {content, qv_nvm_deinit};
}

} // namespace
} // namespace qv::aiq

using namespace qv::aiq;

qv_aiq_context::qv_aiq_context(const qv_aiq_tuning_binary* tuning, const qv_data_ref* nvm,
                               const qv_data_ref* incomingAiqd, GridSize maxGrid, const qv_cmc_sections* cmc,
                               qv_mkn_buffer* store)
    : makernote(store, qv::tuning::aiqMakernoteKey()), aiqd(incomingAiqd)
{
    qv_log(QV_LOG_INFO, "QV AIQ VERSION %s", kVersion);
    // Released when the constructor ends, after the calibration has been built from it.
    const NvmContent module = loadNvm(nvm, makernote);
    makernote.scrambled().add(QV_MKN_FMT_TEXT, kNoteVersion, std::string_view(kVersion));
    calibration = qv::tuning::buildCalibrationSet(qv::bytesOf(tuning), module.get(), cmc, makernote);
    statistics = tryCreate<StatisticsHandler>(calibration, maxGrid, makernote);
    if (statistics)
        createAlgorithms();
}

// Defined here because unique_ptr needs the full types of the algorithms to destroy them, and the
// header only declares them.
qv_aiq_context::~qv_aiq_context() = default;

/// The order decides whose percentiles still find room, and the order of the makernote's records.
void qv_aiq_context::createAlgorithms()
{
    // The statistics are dereferenced from here on, so this may run only after the constructor has
    // found them not to be null.
    whiteBalance = tryCreate<AutoWhiteBalance>(calibration, *statistics, makernote);
    exposure = tryCreate<AutoExposure>(calibration, aiqd, *statistics, makernote);
    focus = tryCreate<AutoFocus>(calibration, aiqd, makernote);
    scenes = tryCreate<SceneDetector>(*statistics);
    tone = tryCreate<ToneEnhancer>(calibration, *statistics, makernote);
    adaptor = tryCreate<ParameterAdaptor>(calibration, *statistics, makernote);
}

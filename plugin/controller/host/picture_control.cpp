#include "plugin/controller/host/picture_control.h"

#include "plugin/controller/portable/statistics_frame.h"
#include "plugin/platform/hresult.h"

namespace qv::plugin {

HRESULT PictureControl::SetColorEffect(std::uint32_t effect)
{
    const auto bits = effectBitsOf(effect);
    if (!bits)
        return E_INVALIDARG;
    effectBits_ = *bits;
    return S_OK;
}

HRESULT PictureControl::SelectColorEffect(std::uint32_t effect)
{
    QV_RETURN_IF_FAILED(SetColorEffect(effect));
    selectedEffect_ = effect;
    return S_OK;
}

void PictureControl::beginStillParameters()
{
    upload_ = {.forStill = 1};
    frameKind_ = QV_AIQ_FRAME_STILL;
}

const qv_aiq_gbce_output* PictureControl::runToneEnhancement()
{
    qv_aiq_gbce_output* output = nullptr;
    if (enhancesTone) {
        const qv_aiq_gbce_settings settings{QV_AIQ_GBCE_FROM_TUNING, toneFrameKind_, exposure_.ev()};
        qv_aiq_gbce_run(shared_.engines->aiq(), &settings, &output);
    }
    return output;
}

const qv_aiq_pa_output* PictureControl::runParameterAdaptor()
{
    const qv_aiq_pa_settings settings{frameKind_, &shared_.sensor.crop, whiteBalance_.latest(), exposure_.latest()};
    qv_aiq_pa_output* output = nullptr;
    return qv_aiq_pa_run(shared_.engines->aiq(), &settings, &output) == QV_OK ? output : nullptr;
}

void PictureControl::updateIsp(const qv_aiq_gbce_output* tone)
{
    if (!adaptsParameters)
        return;

    const qv_isp_2_2_frame_input input{
        .frame_kind = frameKind_,
        .crop = &shared_.sensor.crop,
        .exposure = exposure_.latest(),
        .awb_output = &whiteBalance_.result(),
        .gbce_output = tone,
        .pa_output = runParameterAdaptor(),
        .short_curves = shared_.stream.record.statistics.curveSizeSwitch,
        .denoise_mode = QV_ISP_FILTER_FULL,
        .sharpen_mode = QV_ISP_FILTER_FULL,
        .brightness = adjustments.brightness,
        .contrast = adjustments.contrast,
        .hue = adjustments.hue,
        .saturation = adjustments.saturation,
        .effects = effectBits_,
    };
    qv_data_ref output{};
    if (qv_isp_2_2_run(shared_.engines->isp(), &input, &output) != QV_OK || !output.data)
        return;

    const auto& table = *static_cast<const qv_isp_2_2_param_table*>(output.data);
    // The library gives a shading table only when it changes, so one that the driver refuses is kept for the next pass.
    if (table.lens_shading_block)
        packShadingTable(*table.lens_shading_block, shadingTable_);
    if (!shadingTable_.empty() && SUCCEEDED(shared_.driver.setBytes(property::kShadingTable, shadingTable_)))
        shadingTable_.clear();
    UploadIspParameters(table);
}

void PictureControl::UploadIspParameters(const qv_isp_2_2_param_table& table)
{
    upload_.flashState = visibleFlashState(flash_.lastStateSent());
    upload_.take(table, shared_.stream.record.statistics.bitDepth);
    // The driver gets a copy: it may write into what it is given.
    if (upload_.needsUpload() &&
        SUCCEEDED(shared_.driver.call(method::kUploadIspParameters, ADVCI_ISP_PARAMETERS(upload_))))
        upload_.clearMarks();
}

} // namespace qv::plugin

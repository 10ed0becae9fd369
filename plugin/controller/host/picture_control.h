// The look of the picture: tone curves, colour and shading parameters, and the user's adjustments and effect, on their
// way to the ISP.
#pragma once

#include "plugin/controller/host/exposure_control.h"
#include "plugin/controller/host/white_balance_control.h"
#include "plugin/controller/portable/isp_upload.h"

namespace qv::plugin {

/// As the ISP takes them: 0 is neutral.
struct Adjustments {
    std::int8_t brightness = 0;
    std::int8_t contrast = 0;
    std::int8_t hue = 0;
    std::int8_t saturation = 0;
};

/// Everything here is under the 3A lock.
class PictureControl {
public:
    PictureControl(SharedState& shared, const ExposureControl& exposure, const WhiteBalanceControl& whiteBalance,
                   const FlashControl& flash)
        : shared_(shared), exposure_(exposure), whiteBalance_(whiteBalance), flash_(flash)
    {
    }

    Adjustments adjustments;
    bool enhancesTone = true;
    bool adaptsParameters = true; ///< without the parameter adaptor nothing reaches the ISP

    /// For the driver's request, which leaves the effect that the interface reports as it is.
    HRESULT SetColorEffect(std::uint32_t effect);
    HRESULT SelectColorEffect(std::uint32_t effect);
    std::uint32_t selectedEffect() const { return selectedEffect_; }

    void setFrameKind(qv_aiq_frame_kind kind) { frameKind_ = toneFrameKind_ = kind; }
    /// The next upload carries every block.
    void forgetUploads() { upload_ = {}; }
    /// The uploads between these two are for the still alone.
    void beginStillParameters();
    void endStillParameters() { upload_.forStill = 0; }

    /// Null when tone enhancement did not run.
    const qv_aiq_gbce_output* runToneEnhancement();
    void updateIsp(const qv_aiq_gbce_output* tone);

private:
    const qv_aiq_pa_output* runParameterAdaptor();
    void UploadIspParameters(const qv_isp_2_2_param_table& table);

    SharedState& shared_;
    const ExposureControl& exposure_;
    const WhiteBalanceControl& whiteBalance_;
    const FlashControl& flash_;

    qv_aiq_frame_kind frameKind_ = QV_AIQ_FRAME_PREVIEW;
    qv_aiq_frame_kind toneFrameKind_ = QV_AIQ_FRAME_PREVIEW;
    std::uint32_t selectedEffect_ = 0;
    qv_isp_2_2_effect effectBits_ = QV_ISP_EFFECT_NONE;

    ADVCI_ISP_PARAMETERS upload_;
    std::vector<std::uint8_t> shadingTable_;
};

} // namespace qv::plugin

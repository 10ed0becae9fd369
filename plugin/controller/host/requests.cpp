// The driver's queue of control requests. A request that is not known here is skipped, and not completed.
#include "plugin/controller/host/host_controller.h"

#include "plugin/controller/host/region.h"
#include "plugin/platform/trace.h"

namespace qv::plugin {

void CAdvCI3A::OnControlRequestEvent()
{
    ADVCI_REQUEST request;
    HRESULT result = S_OK;
    // A failing fetch is the usual end: the queue is empty. A short record ends the drain too.
    while (SUCCEEDED(result = shared_.driver.fetch(method::kNextRequest, request))) {
        traceProgress("3A: request {%08lX} %u", request.item.set.Data1, request.item.id);
        dispatch(request);
    }
    traceProgress("3A: the request queue gave 0x%08lX", result);
}

void CAdvCI3A::dispatch(const ADVCI_REQUEST& request)
{
    const auto& [set, id] = request.item;

    // These reach the face control, whose lock comes before the 3A lock.
    if (set == KSPROPSETID_AdvCIFace)
        return OnFaceRequest(request.payload<ADVCI_FACE_PAYLOAD>());
    if (set == KSPROPSETID_AdvCIRedEye) {
        owner_.SetRedEyeCorrection(request.payload<std::uint32_t>());
        return;
    }

    const ScopedLock lock(shared_.lock);
    if (set == kVideoProcAmpSet)
        OnVideoProcAmpRequest(id, request.payload<ADVCI_CONTROL_PAYLOAD>());
    else if (set == kCameraControlSet)
        OnCameraControlRequest(id, request.payload<ADVCI_CONTROL_PAYLOAD>());
    else if (request.item == control::kVideoMode)
        capture_.OnVideoControlModeRequest(request, hdr_.isOn());
    else if (set == KSPROPERTYSETID_ExtendedCameraControl)
        onExtendedRequest(id, request.payload<ADVCI_EXT_PAYLOAD>());
    else
        onPrivateRequest(request);
}

void CAdvCI3A::OnVideoProcAmpRequest(std::uint32_t id, const ADVCI_CONTROL_PAYLOAD& request)
{
    Adjustments& adjustments = controls_.picture.adjustments;
    switch (id) {
    case control::kBrightness.id:
        adjustments.brightness = static_cast<std::int8_t>(request.value);
        break;
    case control::kContrast.id:
        adjustments.contrast = static_cast<std::int8_t>(request.value);
        break;
    case control::kHue.id:
        adjustments.hue = static_cast<std::int8_t>(request.value);
        break;
    case control::kSaturation.id:
        adjustments.saturation = MapSaturation(request.value);
        break;
    case control::kWhiteBalance.id:
        controls_.whiteBalance.OnWhiteBalanceRequest(request);
        break;
    case control::kBacklightCompensation.id:
        controls_.exposure.OnAeTargetRequest(request.value != 0 ? QV_AIQ_TARGET_SHADOWS : QV_AIQ_TARGET_NORMAL);
        break;
    case control::kDigitalMultiplier.id:
        controls_.stabiliser.SetZoom(request.value);
        break;
    case control::kPowerLineFrequency.id:
        controls_.exposure.setFlickerMode(flickerModeFromControl(request));
        break;
    }
}

void CAdvCI3A::OnCameraControlRequest(std::uint32_t id, const ADVCI_CONTROL_PAYLOAD& request)
{
    switch (id) {
    case control::kZoom.id:
        return controls_.stabiliser.SetZoom(request.value);
    case control::kExposure.id:
        return controls_.exposure.OnExposureRequest(request);
    case control::kFocus.id:
        return controls_.focus.OnFocusRequest(request);
    case control::kAutoExposurePriority.id:
        return controls_.exposure.allowLongerFrames(request.value != 0);
    }
}

void CAdvCI3A::onExtendedRequest(std::uint32_t id, const ADVCI_EXT_PAYLOAD& request)
{
    switch (id) {
    case control::kSceneMode.id:
        ApplyScenePreset(sceneFromFlags(request.lowFlags()));
        return;
    case control::kTorchMode.id:
        return controls_.flash.OnTorchModeRequest(request);
    case control::kFlashMode.id:
        return controls_.flash.OnFlashModeRequest(request.flags);
    case control::kWhiteBalanceMode.id:
        return controls_.whiteBalance.OnWhiteBalanceRequest(request);
    case control::kExposureMode.id:
        return controls_.exposure.OnExposureModeRequest(request);
    case control::kFocusMode.id:
        return controls_.focus.OnFocusModeRequest(request);
    case control::kIso.id:
        return controls_.exposure.OnIsoRequest(request.flags);
    case control::kEvCompensation.id:
        return controls_.exposure.OnEvCompensationRequest(request.value);
    }
}

void CAdvCI3A::onPrivateRequest(const ADVCI_REQUEST& request)
{
    constexpr std::uint32_t kReadSettingsAgain = 4;

    const GUID& set = request.item.set;
    const auto value = request.payload<std::uint32_t>();
    if (set == KSPROPSETID_AdvCIRegion)
        OnRegionRequest(shared_, controls_, request.payload<ADVCI_REGION_PAYLOAD>());
    else if (set == KSPROPSETID_AdvCIColorEffect)
        controls_.picture.SetColorEffect(value);
    else if (set == KSPROPSETID_AdvCIJpegQuality)
        owner_.storeJpegQuality(value);
    else if (set == KSPROPSETID_AdvCIAeTarget)
        controls_.exposure.OnAeTargetRequest(value);
    else if (set == KSPROPSETID_AdvCIAeMotion)
        controls_.exposure.OnAeMotionRequest(value != 0);
    else if (set == KSPROPSETID_AdvCISettings && (value & kReadSettingsAgain))
        SyncSettings();
    else if (set == KSPROPSETID_AdvCIStabilization)
        controls_.stabiliser.OnStabilizationRequest(value != 0);
    else if (set == KSPROPSETID_AdvCIHdr)
        OnHdrSettingsRequest(request.payload<ADVCI_HDR_SETTINGS>());
}

void CAdvCI3A::OnFaceRequest(const ADVCI_FACE_PAYLOAD& request)
{
    owner_.forwardFaceRequest(request);

    const ScopedLock lock(shared_.lock);
    const bool steers = (request.flags & request.kSteer3A) != 0;
    controls_.exposure.setFacePriority(steers);
    if (!steers)
        loop_.SetFaces({});
}

void CAdvCI3A::OnHdrSettingsRequest(const ADVCI_HDR_SETTINGS& settings)
{
    hdr_.applySettings(settings);
    if (hdr_.isOn()) {
        SetSceneMode(static_cast<std::uint32_t>(Scene::Auto));
        controls_.flash.SetFlashMode(FlashMode::Off);
    }
}

} // namespace qv::plugin

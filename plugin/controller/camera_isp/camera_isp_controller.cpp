#include "plugin/controller/camera_isp/camera_isp_controller.h"

#include "common/numeric.h"
#include "plugin/platform/hresult.h"

#include <cmath>

namespace qv::plugin {
namespace {

ExposureProgram programOf(ExposureMode mode)
{
    if (hasManualIso(mode))
        return ExposureProgram::Manual;
    return hasManualTime(mode) ? ExposureProgram::ShutterPriority : ExposureProgram::Normal;
}

} // namespace

// The camera applies its own settings; only the JPEG quality is the host's business.
HRESULT CAdvCI3AEISP::Init()
{
    if (ADVCI_SETTINGS_RECORD record{}; SUCCEEDED(link_.driver.get(property::kSettingsRecord, record)))
        owner_.storeJpegQuality(record.jpegQuality);
    return S_OK;
}

IUnknown* CAdvCI3AEISP::findInterface(REFIID iid)
{
    return Facets{exposure_, whiteBalance_, focus_, flash_, tuning_}.find(iid);
}

HRESULT CAdvCI3AEISP::GetSceneMode(std::uint32_t& scene)
{
    const ScopedLock lock(link_.lock);
    ADVCI_EXT_PAYLOAD record;
    QV_RETURN_IF_FAILED(link_.driver.ask(control::kSceneMode, record));
    scene = static_cast<std::uint32_t>(sceneFromFlags(record.lowFlags()));
    return S_OK;
}

HRESULT CAdvCI3AEISP::SetSceneMode(std::uint32_t scene)
{
    const ScenePreset* preset = presetOf(Scene{scene});
    if (!preset)
        return refusalOf(Scene{scene});

    const ScopedLock lock(link_.lock);
    whiteBalance_.SetAwbMode(preset->whiteBalance);
    exposure_.SetFlickerMode(static_cast<std::int32_t>(preset->flicker));
    exposure_.SetExposureMode(ExposureMode::Auto);
    exposure_.SetMeteringMode(preset->metering); // refused by this camera, as it tells the caller's thread
    link_.driver.push(control::kSceneMode, ADVCI_EXT_PAYLOAD{.flags = preset->flags});
    return S_OK;
}

// What the driver does not answer keeps its default.
ExifItemsPtr CAdvCI3AEISP::CreateExifItems()
{
    const ScopedLock lock(link_.lock);
    StillFacts still;
    whiteBalance_.GetAwbMode(&still.whiteBalance);
    exposure_.GetEvCompensation(&still.ev);
    exposure_.GetExposureParameter(ExposureParameter::Iso, &still.iso);

    ADVCI_CONTROL_PAYLOAD brightness;
    link_.driver.getStandard(control::kBrightness, brightness);
    still.brightness = brightness.value;

    if (std::int32_t value = 0; SUCCEEDED(exposure_.GetExposureParameter(ExposureParameter::Time, &value)))
        still.exposureTimeUs = saturate<std::int32_t>(std::ldexp(1e6, value));
    if (ExposureMode mode{}; SUCCEEDED(exposure_.GetExposureMode(&mode)))
        still.program = programOf(mode);
    return exif_.CreateExifItems(still);
}

} // namespace qv::plugin

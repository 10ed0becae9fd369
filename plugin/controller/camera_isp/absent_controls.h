// What a camera with its own ISP does not offer: focus, flash and tuning.
#pragma once

#include "plugin/controller/camera_isp/forwarded_controls.h"

namespace qv::plugin {

class AbsentFocus final : public Facet<IAdvCIAFControl> {
public:
    explicit AbsentFocus(CameraLink& link) : Facet(link) {}

    STDMETHODIMP SetFocusMode(FocusMode) override { return refuse(); }
    STDMETHODIMP GetFocusMode(FocusMode*) override { return refuse(); }
    STDMETHODIMP StartFocus(IMFAsyncCallback*, IUnknown*) override { return E_FAIL; }
    STDMETHODIMP CancelFocus(std::uint32_t) override { return E_FAIL; }
    STDMETHODIMP SetFocusLock(BOOL) override { return refuse(); }
    STDMETHODIMP GetFocusLock(std::uint32_t*) override { return refuse(); }
    STDMETHODIMP SetFocusWindow(SAFEARRAY*) override { return E_NOTIMPL; }
    STDMETHODIMP ReservedAf1(std::uint32_t) override { return E_NOTIMPL; }
};

class AbsentFlash final : public Facet<IAdvCIFlashControl> {
public:
    explicit AbsentFlash(CameraLink& link) : Facet(link) {}

    STDMETHODIMP SetFlashMode(FlashMode) override { return refuse(); }
    STDMETHODIMP GetFlashMode(FlashMode*) override { return refuse(); }
    STDMETHODIMP SetTorch(BOOL) override { return refuse(); }
    STDMETHODIMP GetTorch(BOOL*) override { return refuse(); }
    STDMETHODIMP SetTorchPower(std::uint32_t) override { return refuse(); }
    STDMETHODIMP GetTorchPower(std::uint32_t*) override { return refuse(); }
};

class AbsentTuning final : public Facet<IAdvCITuningControl> {
public:
    explicit AbsentTuning(CameraLink& link) : Facet(link) {}

    STDMETHODIMP GetTuningSwitch(const GUID*, std::uint32_t*) override { return kNotSupported; }
    STDMETHODIMP SetTuningSwitch(const GUID*, BOOL) override { return kNotSupported; }
    STDMETHODIMP GetSensorInfo(ADVCI_SENSOR_RECORD*) override { return kNotSupported; }
    STDMETHODIMP Retune(BSTR, const ADVCI_SENSOR_RECORD*) override { return kNotSupported; }
    STDMETHODIMP GetDumpPath(const GUID*, BSTR*) override { return kNotSupported; }
    STDMETHODIMP GetMakernote(qv_data_ref*) override { return kNotSupported; }
    STDMETHODIMP SetExposureOverride(const ADVCI_EXPOSURE_OVERRIDE*) override { return kNotSupported; }
    STDMETHODIMP GetSensorExposure(qv_aiq_sensor_exposure*) override { return kNotSupported; }
    STDMETHODIMP SetSensorModeOverride(const qv_aiq_sensor_crop*) override { return kNotSupported; }
    STDMETHODIMP GetRawMakernote(qv_data_ref* buffer, std::uint32_t width, std::uint32_t height) override
    {
        return buffer && width != 0 && height != 0 ? E_FAIL : E_POINTER;
    }
};

} // namespace qv::plugin

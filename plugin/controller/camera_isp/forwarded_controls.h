// Exposure and white balance of a camera whose own ISP runs 3A. Nothing is kept here: each set becomes a standard
// camera property on its way to the driver, and each get asks the driver.
#pragma once

#include "plugin/controller/facet.h"

namespace qv::plugin {

inline constexpr HRESULT kNotSupported = __HRESULT_FROM_WIN32(ERROR_NOT_SUPPORTED);

/// The same, for callers that look at the thread's last error.
inline HRESULT refuse()
{
    SetLastError(ERROR_NOT_SUPPORTED);
    return kNotSupported;
}

class ForwardedExposure final : public ExposureFacet {
public:
    explicit ForwardedExposure(CameraLink& link) : ExposureFacet(link) {}

    STDMETHODIMP GetExposureParameter(ExposureParameter which, std::int32_t* value) override;
    STDMETHODIMP SetExposureParameter(ExposureParameter which, std::int32_t value) override;
    STDMETHODIMP GetExposureMode(ExposureMode* mode) override;
    STDMETHODIMP SetExposureMode(ExposureMode mode) override;
    STDMETHODIMP GetEvCompensation(float* ev) override;
    STDMETHODIMP SetEvCompensation(float ev) override;
    STDMETHODIMP GetMeteringMode(MeteringMode*) override { return refuse(); }
    STDMETHODIMP SetMeteringMode(MeteringMode) override { return refuse(); }
    STDMETHODIMP GetFlickerMode(std::uint32_t* mode) override;
    STDMETHODIMP SetFlickerMode(std::int32_t mode) override;
    STDMETHODIMP GetBacklightCompensation(BOOL* on) override;
    STDMETHODIMP SetBacklightCompensation(BOOL on) override;
    STDMETHODIMP SetAeLock(BOOL lock) override;
    STDMETHODIMP GetAeLock(std::uint32_t* locked) override;
    STDMETHODIMP SetExposureWindow(SAFEARRAY*) override { return S_OK; }
    STDMETHODIMP GetExposureWindow(SAFEARRAY*) override { return S_OK; }

private:
    bool isLocked();
    /// Automatic when the driver does not answer.
    ExposureMode currentMode();
};

class ForwardedWhiteBalance final : public Facet<IAdvCIAWBControl> {
public:
    explicit ForwardedWhiteBalance(CameraLink& link) : Facet(link) {}

    STDMETHODIMP SetAwbMode(AwbMode mode) override;
    STDMETHODIMP GetAwbMode(AwbMode* mode) override;
    STDMETHODIMP SetAwbOption(std::uint32_t) override { return E_NOTIMPL; }
    STDMETHODIMP GetAwbOption(std::uint32_t*) override { return E_NOTIMPL; }
    STDMETHODIMP SetAwbLock(BOOL lock) override;
    STDMETHODIMP GetAwbLock(std::uint32_t* locked) override;
    STDMETHODIMP SetColorTemperature(std::uint32_t kelvin) override;
    STDMETHODIMP GetColorTemperature(std::uint32_t* kelvin) override;
};

} // namespace qv::plugin

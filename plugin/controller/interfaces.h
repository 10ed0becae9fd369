// The five interfaces through which applications and tuning tools steer a camera. Ask the control object for them.
// They are for use within the process: none has a proxy. The order of their methods is fixed.
#pragma once

#include "plugin/controller/portable/modes.h"
#include "plugin/driver/records.h"

namespace qv::plugin {

/// A window is an array of five 32-bit elements: left, right, top and bottom in frame pixels, and one unused.
struct IAdvCIAEControl : IUnknown {
    STDMETHOD(GetExposureParameter)(ExposureParameter which, std::int32_t* value) = 0;
    STDMETHOD(SetExposureParameter)(ExposureParameter which, std::int32_t value) = 0;
    STDMETHOD(GetExposureParameterRange)
    (ExposureParameter, std::uint32_t kind, std::int32_t* min, std::int32_t* max) = 0;
    STDMETHOD(GetExposureMode)(ExposureMode* mode) = 0;
    STDMETHOD(SetExposureMode)(ExposureMode mode) = 0;
    STDMETHOD(GetEvCompensation)(float* ev) = 0;
    STDMETHOD(SetEvCompensation)(float ev) = 0;
    STDMETHOD(GetMeteringMode)(MeteringMode* mode) = 0;
    STDMETHOD(SetMeteringMode)(MeteringMode mode) = 0;
    STDMETHOD(GetFlickerMode)(std::uint32_t* mode) = 0;
    STDMETHOD(SetFlickerMode)(std::int32_t mode) = 0;
    STDMETHOD(GetBacklightCompensation)(BOOL* on) = 0;
    STDMETHOD(SetBacklightCompensation)(BOOL on) = 0;
    STDMETHOD(SetAeLock)(BOOL lock) = 0;
    STDMETHOD(GetAeLock)(std::uint32_t* locked) = 0;
    STDMETHOD(SetExposureWindow)(SAFEARRAY* window) = 0;
    STDMETHOD(GetExposureWindow)(SAFEARRAY* window) = 0;
    STDMETHOD(ReservedAe1)(std::uint32_t, std::uint32_t, std::uint32_t) = 0;
    STDMETHOD(ReservedAe2)(void*, void*, void*) = 0;
};

struct IAdvCIAWBControl : IUnknown {
    STDMETHOD(SetAwbMode)(AwbMode mode) = 0;
    STDMETHOD(GetAwbMode)(AwbMode* mode) = 0;
    STDMETHOD(SetAwbOption)(std::uint32_t option) = 0;
    STDMETHOD(GetAwbOption)(std::uint32_t* option) = 0;
    STDMETHOD(SetAwbLock)(BOOL lock) = 0;
    STDMETHOD(GetAwbLock)(std::uint32_t* locked) = 0;
    STDMETHOD(SetColorTemperature)(std::uint32_t kelvin) = 0;
    STDMETHOD(GetColorTemperature)(std::uint32_t* kelvin) = 0;
};

struct IAdvCIAFControl : IUnknown {
    STDMETHOD(SetFocusMode)(FocusMode mode) = 0;
    STDMETHOD(GetFocusMode)(FocusMode* mode) = 0;
    /// The callback's result carries S_OK, or E_FAIL when no focus was found.
    STDMETHOD(StartFocus)(IMFAsyncCallback* callback, IUnknown* state) = 0;
    STDMETHOD(CancelFocus)(std::uint32_t unused) = 0;
    STDMETHOD(SetFocusLock)(BOOL lock) = 0;
    STDMETHOD(GetFocusLock)(std::uint32_t* locked) = 0;
    STDMETHOD(SetFocusWindow)(SAFEARRAY* window) = 0;
    STDMETHOD(ReservedAf1)(std::uint32_t) = 0;
};

struct IAdvCIFlashControl : IUnknown {
    STDMETHOD(SetFlashMode)(FlashMode mode) = 0;
    STDMETHOD(GetFlashMode)(FlashMode* mode) = 0;
    STDMETHOD(SetTorch)(BOOL on) = 0;
    STDMETHOD(GetTorch)(BOOL* on) = 0;
    STDMETHOD(SetTorchPower)(std::uint32_t power) = 0;
    STDMETHOD(GetTorchPower)(std::uint32_t* power) = 0;
};

/// The keys of the tuning switches and of the dump files' names.
namespace tuning_key {
inline constexpr GUID kDumpMakernote = makeGuid("{90ACFF1F-D0A4-4B32-A25D-2E6472629072}");
inline constexpr GUID kLongFocus = makeGuid("{B5B122B1-3D5C-419B-9CF4-D24926AB92AC}");
inline constexpr GUID kReserved = makeGuid("{CFC80E54-10B2-482D-A605-5056991B2BCE}");
inline constexpr GUID kDumpRaw = makeGuid("{7F7579BD-59CA-4869-8107-528BFC6A6B8E}");
inline constexpr GUID kParameterAdaptor = makeGuid("{2BD36342-D66A-4587-A0D2-DAA5B3DDFC08}");
inline constexpr GUID kToneEnhancement = makeGuid("{7AF4C148-5B22-4636-B997-1245153D016B}");

inline constexpr GUID kRawDumpPath = makeGuid("{C46E8A98-F2B4-4211-BCE9-3F7CE85C94DE}");
inline constexpr GUID kMakernoteDumpPath = makeGuid("{17ACB694-EC80-4BE5-9846-79F98A917AFB}");
} // namespace tuning_key

struct ADVCI_EXPOSURE_OVERRIDE {
    std::int32_t exposureTimeUs;
    float analogGain;
    float digitalGain;
    float aperture;
    std::int32_t iso;
};
QV_PIN_SIZE(ADVCI_EXPOSURE_OVERRIDE, 20);

/// To get a makernote, pass {null, 0}: the answer is E_OUTOFMEMORY with the size. Then pass a buffer of that size.
struct IAdvCITuningControl : IUnknown {
    STDMETHOD(GetTuningSwitch)(const GUID* key, std::uint32_t* on) = 0;
    STDMETHOD(SetTuningSwitch)(const GUID* key, BOOL on) = 0;
    STDMETHOD(GetSensorInfo)(ADVCI_SENSOR_RECORD* sensor) = 0;
    STDMETHOD(Retune)(BSTR nvmPath, const ADVCI_SENSOR_RECORD* sensor) = 0;
    STDMETHOD(GetDumpPath)(const GUID* key, BSTR* path) = 0;
    STDMETHOD(GetMakernote)(qv_data_ref* buffer) = 0;
    STDMETHOD(SetExposureOverride)(const ADVCI_EXPOSURE_OVERRIDE* exposure) = 0;
    STDMETHOD(GetSensorExposure)(qv_aiq_sensor_exposure* exposure) = 0;
    STDMETHOD(SetSensorModeOverride)(const qv_aiq_sensor_crop* crop) = 0;
    STDMETHOD(GetRawMakernote)(qv_data_ref* buffer, std::uint32_t width, std::uint32_t height) = 0;
};

inline constexpr GUID IID_IAdvCIAEControl = makeGuid("{CD04B478-169B-40AA-91D2-E0C4E041C703}");
inline constexpr GUID IID_IAdvCIAWBControl = makeGuid("{C342FB70-CDED-46EF-8F18-D2A2F7E9F9A8}");
inline constexpr GUID IID_IAdvCIAFControl = makeGuid("{4AAD740B-C637-4319-96AC-3071B589010B}");
inline constexpr GUID IID_IAdvCIFlashControl = makeGuid("{79F954AA-DBAC-440F-9C89-5F74B37A046C}");
inline constexpr GUID IID_IAdvCITuningControl = makeGuid("{B925C6BB-5CC3-40F0-B275-4124029D4E7E}");

} // namespace qv::plugin

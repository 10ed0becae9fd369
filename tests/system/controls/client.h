// A client of the five control interfaces that shares no header with the plug-in: it knows each by its identifier,
// and each method by its slot.
#pragma once

#include "sim/windows/camera_rig.h"

namespace qv::test {

// The values are slots in the method table. Slots 0 to 2 belong to IUnknown, so counting begins at
// 3 and goes on by one: SetExposureParameter is 4. The order is therefore binding, even where a
// pair is swapped, as SetAeLock comes before GetAeLock.
enum class Ae {
    GetExposureParameter = 3,
    SetExposureParameter,
    GetExposureParameterRange,
    GetExposureMode,
    SetExposureMode,
    GetEvCompensation,
    SetEvCompensation,
    GetMeteringMode,
    SetMeteringMode,
    GetFlickerMode,
    SetFlickerMode,
    GetBacklightCompensation,
    SetBacklightCompensation,
    SetAeLock,
    GetAeLock,
    SetExposureWindow,
    GetExposureWindow,
    ReservedAe1,
    ReservedAe2
};

// The first argument of the methods that get or set an exposure parameter or ask for its range.
enum Parameter { kTimeParameter, kIsoParameter };
enum ExposureMode { kAllAuto, kAllManual, kManualTime, kManualIso };

enum class Awb {
    SetAwbMode = 3,
    GetAwbMode,
    SetAwbOption,
    GetAwbOption,
    SetAwbLock,
    GetAwbLock,
    SetColorTemperature,
    GetColorTemperature
};

enum class Af {
    SetFocusMode = 3,
    GetFocusMode,
    StartFocus,
    CancelFocus,
    SetFocusLock,
    GetFocusLock,
    SetFocusWindow,
    ReservedAf1
};

enum class Light { SetFlashMode = 3, GetFlashMode, SetTorch, GetTorch, SetTorchPower, GetTorchPower };

enum class Tool {
    GetTuningSwitch = 3,
    SetTuningSwitch,
    GetSensorInfo,
    Retune,
    GetDumpPath,
    GetMakernote,
    SetExposureOverride,
    GetSensorExposure,
    SetSensorModeOverride,
    GetRawMakernote
};

/// IAdvCIExtControl, as far as it leads to the controller.
enum class Control { GetSceneMode = 3, SetSceneMode, SetColorFX, GetColorFX, GetJpegQuality = 10 };

// clang-format off
constexpr const wchar_t* interfaceOf(Ae) { return L"{CD04B478-169B-40AA-91D2-E0C4E041C703}"; }
constexpr const wchar_t* interfaceOf(Awb) { return L"{C342FB70-CDED-46EF-8F18-D2A2F7E9F9A8}"; }
constexpr const wchar_t* interfaceOf(Af) { return L"{4AAD740B-C637-4319-96AC-3071B589010B}"; }
constexpr const wchar_t* interfaceOf(Light) { return L"{79F954AA-DBAC-440F-9C89-5F74B37A046C}"; }
constexpr const wchar_t* interfaceOf(Tool) { return L"{B925C6BB-5CC3-40F0-B275-4124029D4E7E}"; }
constexpr const wchar_t* interfaceOf(Control) { return L"{826230C0-DB5C-43D3-AE9A-7E767B06E6CB}"; }
// clang-format on

template <typename Method, typename... Arguments>
HRESULT invoke(const sim::CameraRig& rig, Method method, Arguments... arguments)
{
    // A method of this calling convention removes its own arguments from the stack, so their size
    // must match what it expects. Pointers pass this check only in a 32-bit build, and a float
    // stays a float because the function type is built from the exact argument types.
    static_assert(((sizeof(Arguments) == 4) && ...), "each argument is one word");
    using Function = HRESULT(STDMETHODCALLTYPE*)(IUnknown*, Arguments...);
    // The type of the method picks the interface identifier through the overloads above, and its
    // value picks the slot. The object is held in a variable so that its reference lasts until the
    // call is over.
    const auto object = sim::query<IUnknown>(rig.control().Get(), sim::guid(interfaceOf(method)));
    // A COM object begins with the pointer to its method table, which is read here as an array of
    // functions of the wanted type.
    const Function* slots = *reinterpret_cast<const Function* const*>(object.Get());
    return slots[static_cast<int>(method)](object.Get(), arguments...);
}

/// The pictures play a small part in these tests.
inline sim::RigSetup smallCamera(sim::Identity identity = {})
{
    // The size of 160 by 120 also bounds the windows and regions in the tests that use this setup.
    return {.identity = std::move(identity), .preview = {160, 120}, .still = {160, 120}};
}

} // namespace qv::test

#include "plugin/controller/camera_isp/forwarded_controls.h"

#include "plugin/platform/hresult.h"

#include <algorithm>

namespace qv::plugin {
namespace {

using Ext = ADVCI_EXT_PAYLOAD;
using Control = ADVCI_CONTROL_PAYLOAD;

/// The ISO that manual control starts from, when the camera has been choosing it.
constexpr std::int32_t kFirstManualIso = 200;

/// Lock getters hand out the flag itself.
std::uint32_t lockFlagOf(const Ext& record)
{
    return static_cast<std::uint32_t>(record.flags & Ext::kLock);
}

Ext withLock(Ext record, BOOL lock)
{
    record.flags = (record.flags & ~Ext::kLock) | (lock ? Ext::kLock : 0);
    return record;
}

// Modes are read by their bits: a locked setting keeps its mode.
AwbMode awbModeOf(const Ext& record)
{
    if (!record.has(Ext::kManual))
        return AwbMode::Auto;
    if (record.mode == Ext::kTemperature)
        return AwbMode::Temperature;
    return record.mode == Ext::kPreset ? awbModeFromPreset(record.preset).value_or(AwbMode::Auto) : AwbMode::Auto;
}

} // namespace

// ---- Exposure ----

bool ForwardedExposure::isLocked()
{
    std::uint32_t locked = 0;
    GetAeLock(&locked);
    return locked != 0;
}

ExposureMode ForwardedExposure::currentMode()
{
    ExposureMode mode = ExposureMode::Auto;
    GetExposureMode(&mode);
    return mode;
}

STDMETHODIMP ForwardedExposure::GetExposureParameter(ExposureParameter which, std::int32_t* value)
{
    if (which == ExposureParameter::Time)
        return answerFromDriver<Control>(control::kExposure, value, [](const Control& record) { return record.value; });
    if (which == ExposureParameter::Iso)
        return answerFromDriver<Ext>(control::kIso, value,
                                     [](const Ext& record) { return isoFromFlags(record.lowFlags()).value_or(0); });
    return value ? E_INVALIDARG : E_POINTER;
}

STDMETHODIMP ForwardedExposure::SetExposureParameter(ExposureParameter which, std::int32_t value)
{
    const ScopedLock lock(lock_);
    if (isLocked())
        return E_FAIL;
    const ExposureMode mode = currentMode();
    if (!isInRange(which, value))
        return E_INVALIDARG;
    if (which == ExposureParameter::Iso && hasManualIso(mode))
        pushIso(isoToFlags(value).value_or(0));
    if (which == ExposureParameter::Time && hasManualTime(mode))
        pushExposureTime(true, ExposureValueToTime(value), value);
    return S_OK;
}

STDMETHODIMP ForwardedExposure::GetExposureMode(ExposureMode* mode)
{
    return answer(mode, [&] {
        Ext iso;
        Ext time;
        driver_.ask(control::kIso, iso);
        driver_.ask(control::kExposureMode, time);
        // By bits, as for white balance: the lock flag beside a manual time must not make it read as automatic.
        if (!time.has(Ext::kAuto | Ext::kManual))
            return ExposureMode::Auto;
        return exposureModeOf(!time.has(Ext::kAuto), !iso.has(Ext::kAuto));
    });
}

STDMETHODIMP ForwardedExposure::SetExposureMode(ExposureMode mode)
{
    const ScopedLock lock(lock_);
    if (isLocked())
        return E_FAIL;
    if (mode == currentMode())
        return S_OK;
    if (!isValid(mode))
        return E_INVALIDARG;

    std::int32_t exposureValue = 0;
    const HRESULT read = GetExposureParameter(ExposureParameter::Time, &exposureValue);
    if (FAILED(read) && hasManualTime(mode))
        return read;
    Ext iso;
    driver_.ask(control::kIso, iso);
    const std::uint64_t manualIso = iso.flags > Ext::kAuto ? iso.flags : *isoToFlags(kFirstManualIso);

    pushExposureTime(hasManualTime(mode), ExposureValueToTime(exposureValue), exposureValue);
    pushIso(hasManualIso(mode) ? manualIso : Ext::kAuto);
    return S_OK;
}

STDMETHODIMP ForwardedExposure::GetEvCompensation(float* ev)
{
    return answerFromDriver<Ext>(control::kEvCompensation, ev,
                                 [](const Ext& record) { return static_cast<float>(record.value) / 6.0f; });
}

STDMETHODIMP ForwardedExposure::SetEvCompensation(float ev)
{
    if (!isValidEv(ev))
        return E_INVALIDARG;
    const ScopedLock lock(lock_);
    if (float current = 0; FAILED(GetEvCompensation(&current)) || evDiffers(ev, current))
        pushEv(ev);
    return S_OK;
}

STDMETHODIMP ForwardedExposure::GetFlickerMode(std::uint32_t* mode)
{
    return answerFromDriver<Control>(control::kPowerLineFrequency, mode, flickerModeFromControl);
}

STDMETHODIMP ForwardedExposure::SetFlickerMode(std::int32_t mode)
{
    if (!isValidFlickerMode(mode))
        return E_INVALIDARG;
    const ScopedLock lock(lock_);
    driver_.push(control::kPowerLineFrequency, flickerModeToControl(static_cast<std::uint32_t>(mode)));
    return S_OK;
}

STDMETHODIMP ForwardedExposure::GetBacklightCompensation(BOOL* on)
{
    return answerFromDriver<Control>(control::kBacklightCompensation, on,
                                     [](const Control& record) { return record.value == 1; });
}

STDMETHODIMP ForwardedExposure::SetBacklightCompensation(BOOL on)
{
    const ScopedLock lock(lock_);
    pushBacklightCompensation(on);
    return S_OK;
}

STDMETHODIMP ForwardedExposure::SetAeLock(BOOL lock)
{
    const ScopedLock guard(lock_);
    Ext record;
    QV_RETURN_IF_FAILED(driver_.ask(control::kExposureMode, record));
    if (lockFlagOf(record) == static_cast<std::uint32_t>(lock))
        return S_OK;
    return driver_.push(control::kExposureMode, withLock(record, lock));
}

STDMETHODIMP ForwardedExposure::GetAeLock(std::uint32_t* locked)
{
    return answerFromDriver<Ext>(control::kExposureMode, locked, lockFlagOf);
}

// ---- White balance ----

STDMETHODIMP ForwardedWhiteBalance::SetAwbMode(AwbMode mode)
{
    const ScopedLock lock(lock_);
    std::uint32_t locked = 0;
    GetAwbLock(&locked);
    if (locked)
        return S_OK;

    std::uint32_t kelvin = kLowestTemperature;
    if (mode == AwbMode::Temperature)
        GetColorTemperature(&kelvin);
    driver_.push(control::kWhiteBalanceMode, awbModeToControl(mode, kelvin).value_or(Ext{}));
    return S_OK;
}

STDMETHODIMP ForwardedWhiteBalance::GetAwbMode(AwbMode* mode)
{
    return answerFromDriver<Ext>(control::kWhiteBalanceMode, mode, awbModeOf);
}

STDMETHODIMP ForwardedWhiteBalance::SetAwbLock(BOOL lock)
{
    const ScopedLock guard(lock_);
    Ext record;
    QV_RETURN_IF_FAILED(driver_.ask(control::kWhiteBalanceMode, record));
    return driver_.push(control::kWhiteBalanceMode, withLock(record, lock));
}

STDMETHODIMP ForwardedWhiteBalance::GetAwbLock(std::uint32_t* locked)
{
    return answerFromDriver<Ext>(control::kWhiteBalanceMode, locked, lockFlagOf);
}

STDMETHODIMP ForwardedWhiteBalance::SetColorTemperature(std::uint32_t kelvin)
{
    if (kelvin < kLowestTemperature || kelvin > kHighestTemperature)
        return E_INVALIDARG;
    const ScopedLock lock(lock_);
    Ext record;
    driver_.ask(control::kWhiteBalanceMode, record);
    if (awbModeOf(record) == AwbMode::Temperature && !record.has(Ext::kLock))
        driver_.push(control::kWhiteBalanceMode, *awbModeToControl(AwbMode::Temperature, kelvin));
    return S_OK;
}

// In any other mode the camera names no temperature, and the caller's value stands.
STDMETHODIMP ForwardedWhiteBalance::GetColorTemperature(std::uint32_t* kelvin)
{
    return answerFromDriver<Ext>(control::kWhiteBalanceMode, kelvin, [&](const Ext& record) {
        const bool isNamed = awbModeOf(record) == AwbMode::Temperature;
        return std::max(isNamed ? static_cast<std::uint32_t>(record.value) : *kelvin, kLowestTemperature);
    });
}

} // namespace qv::plugin

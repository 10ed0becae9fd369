#include "plugin/controller/host/exposure_control.h"

#include "common/numeric.h"
#include "plugin/platform/hresult.h"
#include "plugin/platform/trace.h"

namespace qv::plugin {
namespace {

using namespace std::chrono_literals;
using Ext = ADVCI_EXT_PAYLOAD;

constexpr auto kRequestTimeout = 1000ms;

/// The elements of a window array.
struct WindowEdges {
    std::uint32_t left;
    std::uint32_t right;
    std::uint32_t top;
    std::uint32_t bottom;
};

template <typename Use>
HRESULT withEdges(SAFEARRAY* window, Use use)
{
    void* data = nullptr;
    QV_RETURN_IF_FAILED(SafeArrayAccessData(window, &data));
    const HRESULT result = use(*static_cast<WindowEdges*>(data));
    SafeArrayUnaccessData(window);
    return result;
}

} // namespace

ExposureControl::ExposureControl(SharedState& shared, FlashControl& flash)
    : ExposureFacet(shared), shared_(shared), flash_(flash), settings_{.flicker_mode = QV_AIQ_FLICKER_AUTO,
                                                                       .sensor_timing = &shared.sensor.timing,
                                                                       .manual_exposure_time_us = kAutomatic,
                                                                       .manual_analog_gain = kAutomatic,
                                                                       .manual_iso = kAutomatic,
                                                                       .switches = &switches_,
                                                                       .bounds = &bounds_}
{
}

// ---- Mode, time and ISO ----

STDMETHODIMP ExposureControl::GetExposureParameter(ExposureParameter which, std::int32_t* value)
{
    if (value && which > ExposureParameter::Iso)
        return E_INVALIDARG;
    return answer(value, [&] { return which == ExposureParameter::Time ? manual_.exposureValue : manual_.iso; });
}

STDMETHODIMP ExposureControl::SetExposureParameter(ExposureParameter which, std::int32_t value)
{
    QV_RETURN_IF_FAILED(checkWatching());
    const ScopedLock lock(lock_);
    if (locked_)
        return E_FAIL;
    if (!isInRange(which, value))
        return E_INVALIDARG;
    if (which == ExposureParameter::Time)
        setManualTime(value);
    else
        setManualIso(value);
    return S_OK;
}

void ExposureControl::setManualTime(std::int32_t exposureValue)
{
    const bool isNew = std::exchange(manual_.exposureValue, exposureValue) != exposureValue;
    manual_.time = ExposureValueToTime(exposureValue);
    if (!hasManualTime(mode_))
        return;
    settings_.manual_exposure_time_us = manual_.timeUs();
    if (isNew)
        pushExposureTime(true, manual_.time, exposureValue);
}

void ExposureControl::setManualIso(std::int32_t iso)
{
    const bool isNew = std::exchange(manual_.iso, iso) != iso;
    if (!hasManualIso(mode_))
        return;
    settings_.manual_iso = saturate<std::int16_t>(iso);
    if (isNew)
        pushIso(isoToFlags(iso).value_or(0));
}

STDMETHODIMP ExposureControl::GetExposureMode(ExposureMode* mode)
{
    return answer(mode, [&] { return mode_; });
}

STDMETHODIMP ExposureControl::SetExposureMode(ExposureMode mode)
{
    QV_RETURN_IF_FAILED(checkWatching());
    const ScopedLock lock(lock_);
    if (locked_)
        return E_FAIL;
    if (!isValid(mode))
        return E_INVALIDARG;
    const bool isNew = std::exchange(mode_, mode) != mode;
    ApplyExposureMode();
    if (isNew) {
        pushExposureTime(hasManualTime(mode), manual_.time, manual_.exposureValue);
        pushIso(hasManualIso(mode) ? isoToFlags(manual_.iso).value_or(0) : Ext::kAuto);
    }
    return S_OK;
}

void ExposureControl::ApplyExposureMode()
{
    settings_.operating_mode = hasHighFrameRate() ? QV_AIQ_OPERATING_ACTION : QV_AIQ_OPERATING_NORMAL;
    settings_.manual_exposure_time_us = hasManualTime(mode_) ? manual_.timeUs() : kAutomatic;
    settings_.manual_iso = saturate<std::int16_t>(hasManualIso(mode_) ? manual_.iso : kAutomatic);
}

void ExposureControl::followFrameRate()
{
    if (hasHighFrameRate())
        SetExposureMode(mode_);
}

// ---- The lock ----

STDMETHODIMP ExposureControl::SetAeLock(BOOL lock)
{
    QV_RETURN_IF_FAILED(checkWatching());
    const ScopedLock guard(lock_);
    HRESULT result = S_OK;
    if (const bool wanted = lock != FALSE; wanted != locked_) {
        const Ext automatic{.flags = Ext::kAuto | (wanted ? Ext::kLock : 0)};
        const Ext manual{.flags = Ext::kManual, .value = static_cast<std::int32_t>(manual_.time)};
        result = driver_.push(control::kExposureMode, mode_ == ExposureMode::Auto ? automatic : manual);
        if (SUCCEEDED(result))
            locked_ = wanted;
    }
    applyLock();
    return result;
}

STDMETHODIMP ExposureControl::GetAeLock(std::uint32_t* locked)
{
    return answer(locked, [&] { return locked_; });
}

void ExposureControl::unlock()
{
    locked_ = false;
    applyLock();
}

// AE keeps running under the lock, on a manual exposure: the one that the sensor has.
void ExposureControl::applyLock()
{
    if (!locked_)
        return ApplyExposureMode();
    settings_.operating_mode = QV_AIQ_OPERATING_NORMAL;
    settings_.manual_exposure_time_us = sent_.timeUs;
    settings_.manual_iso = saturate<std::int16_t>(sent_.iso);
}

// ---- Metering ----

STDMETHODIMP ExposureControl::GetEvCompensation(float* ev)
{
    return answer(ev, [&] { return settings_.ev; });
}

STDMETHODIMP ExposureControl::SetEvCompensation(float ev)
{
    QV_RETURN_IF_FAILED(checkWatching());
    if (!isValidEv(ev))
        return E_INVALIDARG;
    const ScopedLock lock(lock_);
    if (evDiffers(ev, settings_.ev))
        pushEv(ev);
    settings_.ev = ev;
    return S_OK;
}

STDMETHODIMP ExposureControl::GetMeteringMode(MeteringMode* mode)
{
    return answer(mode, [&] { return metering_; });
}

STDMETHODIMP ExposureControl::SetMeteringMode(MeteringMode mode)
{
    QV_RETURN_IF_FAILED(checkWatching());
    if (mode > MeteringMode::CentreWeighted)
        return E_INVALIDARG;
    const ScopedLock lock(lock_);
    metering_ = mode;
    // The library's spot table is fixed in the centre; a spot that can move is its point.
    settings_.metering_mode = mode == MeteringMode::CentreWeighted ? QV_AIQ_METERING_SPOT : QV_AIQ_METERING_CENTRE;
    settings_.point = mode == MeteringMode::Spot ? &point_ : nullptr;
    return S_OK;
}

STDMETHODIMP ExposureControl::GetFlickerMode(std::uint32_t* mode)
{
    return answer(mode, [&] { return settings_.flicker_mode; });
}

STDMETHODIMP ExposureControl::SetFlickerMode(std::int32_t mode)
{
    QV_RETURN_IF_FAILED(checkWatching());
    if (!isValidFlickerMode(mode))
        return E_INVALIDARG;
    const ScopedLock lock(lock_);
    const auto wanted = static_cast<std::uint32_t>(mode);
    if (std::exchange(settings_.flicker_mode, wanted) != wanted)
        driver_.push(control::kPowerLineFrequency, flickerModeToControl(wanted));
    return S_OK;
}

STDMETHODIMP ExposureControl::GetBacklightCompensation(BOOL* on)
{
    return answer(on, [&] { return settings_.target_mode == QV_AIQ_TARGET_SHADOWS; });
}

STDMETHODIMP ExposureControl::SetBacklightCompensation(BOOL on)
{
    QV_RETURN_IF_FAILED(checkWatching());
    const ScopedLock lock(lock_);
    const bool wasOn = settings_.target_mode == QV_AIQ_TARGET_SHADOWS;
    settings_.target_mode = on ? QV_AIQ_TARGET_SHADOWS : QV_AIQ_TARGET_NORMAL;
    if (wasOn != (on != FALSE))
        pushBacklightCompensation(on);
    return S_OK;
}

STDMETHODIMP ExposureControl::SetExposureWindow(SAFEARRAY* window)
{
    QV_RETURN_IF_FAILED(CheckWindowArray(window));
    const ScopedLock lock(lock_);
    if (metering_ != MeteringMode::Spot)
        return E_FAIL;
    return withEdges(window, [&](WindowEdges edges) {
        const ADVCI_SIZE frame = shared_.stream.frameSize();
        if (edges.right < edges.left || edges.bottom < edges.top || edges.right > frame.width ||
            edges.bottom > frame.height)
            return E_INVALIDARG;
        window_ = {saturate<std::int32_t>(edges.left), saturate<std::int32_t>(edges.top),
                   saturate<std::int32_t>(edges.right), saturate<std::int32_t>(edges.bottom)};
        aimAt(centreOf(shared_.stream.clipToFrame(window_)));
        return S_OK;
    });
}

STDMETHODIMP ExposureControl::GetExposureWindow(SAFEARRAY* window)
{
    QV_RETURN_IF_FAILED(CheckWindowArray(window));
    const ScopedLock lock(lock_);
    return withEdges(window, [&](WindowEdges& edges) {
        edges.left = window_.left;
        edges.right = window_.right;
        edges.top = window_.top;
        edges.bottom = window_.bottom;
        return S_OK;
    });
}

// ---- The driver's requests ----

// The standard control knows no ISO, so going manual holds the ISO that the sensor has.
void ExposureControl::OnExposureRequest(const ADVCI_CONTROL_PAYLOAD& request)
{
    const bool manual = request.flags != request.kAuto;
    mode_ = exposureModeOf(manual, manual);
    SetExposureMode(mode_);
    if (manual) {
        manual_.exposureValue = request.value;
        SetExposureParameter(ExposureParameter::Time, request.value);
        SetExposureParameter(ExposureParameter::Iso, sent_.iso);
    }
    driver_.push(control::kExposureMode,
                 Ext{.flags = manual ? Ext::kManual : Ext::kAuto, .value = static_cast<std::int32_t>(manual_.time)});
}

void ExposureControl::OnExposureModeRequest(const ADVCI_EXT_PAYLOAD& request)
{
    const bool manual = !request.has(Ext::kAuto) && request.has(Ext::kManual);
    if (request.has(Ext::kAuto | Ext::kManual)) {
        mode_ = exposureModeOf(manual, hasManualIso(mode_));
        locked_ = false;
    } else {
        mode_ = ExposureMode::Auto;
        locked_ = locked_ || request.flags == Ext::kLock;
    }
    if (manual) {
        manual_.time = static_cast<std::uint32_t>(request.value);
        manual_.exposureValue = exposureValueFromTime(manual_.time);
    }
    applyLock();
    lockWhenConverged_ = request.has(Ext::kLock);

    if (!manual && shared_.stream.framesFlow()) {
        shared_.completions.owe(Completion::Exposure);
        shared_.completions.startTimer(Timer::Exposure, kRequestTimeout);
    } else {
        shared_.completions.completeAtOnce(Completion::Exposure);
    }
    pushStandardExposure(mode_ != ExposureMode::Auto, manual_.exposureValue);
}

void ExposureControl::OnIsoRequest(std::uint64_t flags)
{
    const bool manual = flags != Ext::kAuto;
    const auto iso = manual ? isoFromFlags(static_cast<std::uint32_t>(flags)) : manual_.iso;
    if (!iso)
        return;
    manual_.iso = *iso;
    mode_ = exposureModeOf(hasManualTime(mode_), manual);
    ApplyExposureMode();
}

void ExposureControl::OnAeTargetRequest(std::uint32_t mode)
{
    if (mode <= QV_AIQ_TARGET_SHADOWS)
        settings_.target_mode = mode;
}

void ExposureControl::applySettings(const ADVCI_SETTINGS_RECORD& record)
{
    OnEvCompensationRequest(record.evSixths);

    if (record.exposureFlags & Ext::kAuto) {
        mode_ = ExposureMode::Auto;
    } else if (record.exposureFlags & Ext::kManual) {
        manual_.time = record.exposureTime;
        manual_.exposureValue = record.exposureValue;
        SetExposureParameter(ExposureParameter::Time, record.exposureValue);
        mode_ = ExposureMode::ManualTime;
    }
    if (const auto iso = isoFromFlags(record.isoFlags)) {
        manual_.iso = *iso;
        mode_ = exposureModeOf(hasManualTime(mode_), true);
    }
    SetExposureMode(mode_);

    setFlickerMode(flickerModeFromNumber(record.flickerMode));
}

// ---- The 3A pass ----

const qv_aiq_ae_output* ExposureControl::runAe()
{
    settings_.flash_mode = static_cast<std::uint32_t>(flash_.aeMode());
    qv_aiq_ae_output* result = nullptr;
    return qv_aiq_ae_run(shared_.engines->aiq(), &settings_, &result) == QV_OK ? result : nullptr;
}

void ExposureControl::run(AeRun kind)
{
    if (!enabled_ && kind != AeRun::Forced)
        return;

    const std::uint32_t frameRate = shared_.stream.record.frameRate;
    const bool holdsFrameRate = !mayLengthenFrames_ && mode_ == ExposureMode::Auto && frameRate != 0;
    bounds_.max_frame_time_us = holdsFrameRate ? static_cast<std::int32_t>(1000000 / frameRate) : kAutomatic;

    const qv_aiq_ae_output* result = runAe();
    if (!result)
        return;
    if (kind != AeRun::WithoutSending) {
        SendSensorExposure(*result);
        flash_.SendFlashSetting(*result->flash);
    }
    results_.StoreAeResult(*result);
    latest_ = results_.newest().exposure;
    traceSample("AE: %d us, ISO %d, distance %d", latest_->exposure_time_us, latest_->iso, result->distance);
    if (result->converged)
        onConverged();
}

void ExposureControl::SendSensorExposure(const qv_aiq_ae_output& result)
{
    const qv_aiq_sensor_exposure& registers = *result.sensor_exposure;
    // An exposure that the driver refused goes again, or the sensor would keep the old one until AE moves.
    if (sent_.arrived && std::memcmp(&registers, results_.newest().sensor_exposure, sizeof registers) == 0)
        return;

    const std::int32_t timeUs = result.exposure->exposure_time_us;
    const ADVCI_SENSOR_EXPOSURE record{.registers = registers,
                                       .exposureTime = saturate<std::uint32_t>(std::int64_t{timeUs} * 10)};
    sent_ = {timeUs, result.exposure->iso, SUCCEEDED(driver_.set(property::kSensorExposure, record))};
}

void ExposureControl::onConverged()
{
    if (lockWhenConverged_ && !shared_.region.active && !locked_) {
        locked_ = true;
        applyLock();
    }
    shared_.completions.fulfil(Completion::Exposure);
    if (shared_.region.active)
        shared_.region.exposureDone = true;
}

bool ExposureControl::CheckAeForStill()
{
    if (locked_)
        return true;
    // For a still, AE would take the torch's "on" for a flash, and put the torch out.
    if (flash_.isTorchOff() || flash_.aeMode() != AeFlashMode::On)
        settings_.frame_kind = QV_AIQ_FRAME_STILL;
    const qv_aiq_ae_output* result = runAe();
    return result && result->converged;
}

void ExposureControl::SendHdrExposures()
{
    constexpr std::array kStops{-2.0f, 0.0f, 2.0f};

    const float userEv = settings_.ev;
    ADVCI_HDR_EXPOSURES record;
    for (std::size_t i = 0; i < kStops.size(); ++i) {
        // The driver hears only of the values that its control can hold; AE takes them all.
        SetEvCompensation(userEv + kStops[i]);
        settings_.ev = userEv + kStops[i];
        if (const qv_aiq_ae_output* result = runAe())
            record.exposures[i] = *result->sensor_exposure;
    }
    SetEvCompensation(userEv);
    driver_.set(property::kHdrExposures, record);
}

void ExposureControl::overrideExposure(const ADVCI_EXPOSURE_OVERRIDE& values)
{
    qv_aiq_exposure& exposure = results_.rewind();
    exposure.exposure_time_us = values.exposureTimeUs;
    exposure.analog_gain = values.analogGain;
    exposure.digital_gain = values.digitalGain;
    exposure.aperture = values.aperture;
    exposure.iso = values.iso;
    latest_ = &exposure;
}

void ExposureControl::describe(StillFacts& still) const
{
    still.metering = metering_;
    still.ev = settings_.ev;
    still.iso = sent_.iso;
    still.exposureTimeUs = sent_.timeUs;
    if (latest_ && latest_->aperture != -1.0f)
        still.aperture = latest_->aperture;

    if (settings_.operating_mode != QV_AIQ_OPERATING_NORMAL)
        return;
    const bool manualIso = settings_.manual_iso != kAutomatic;
    if (settings_.manual_exposure_time_us != kAutomatic)
        still.program = manualIso ? ExposureProgram::Manual : ExposureProgram::ShutterPriority;
    else if (!manualIso)
        still.program = ExposureProgram::Normal;
}

} // namespace qv::plugin

/*
 * Drives the camera's light from two sides: applications set flash mode, torch and power through
 * the interface, and the driver sends requests that overwrite the same state. The flash mode is
 * kept for stills, while torch changes end up in aeMode_, which says what AE may do with the
 * light. The setting that comes back goes through SendFlashSetting, which tells the driver just
 * what differs from lastSent_. ReadFlashInfo has to come first: while capability_ is 0 there is
 * neither flash nor light to act on.
 */
#include "plugin/controller/host/flash_control.h"

#include "plugin/platform/hresult.h"

namespace qv::plugin {
namespace {

constexpr std::uint32_t kStrobeNode = 1;
constexpr std::uint32_t kTorchNode = 2;
constexpr std::uint32_t kAssistPower = 50;

// The flags of the driver's torch control.
constexpr std::uint64_t kTorchOn = 1;
constexpr std::uint64_t kTorchWithPower = 2;

} // namespace

STDMETHODIMP FlashControl::SetFlashMode(FlashMode mode)
{
    QV_RETURN_IF_FAILED(checkWatching());
    const ScopedLock lock(lock_);
    if (!hasFlash())
        return E_FAIL;
    if (mode > FlashMode::On)
        return E_INVALIDARG;
    // mode_ starts as Off before the driver has heard of any mode, so a first SetFlashMode(Off) is
    // still pushed and a second one is not.
    if (mode != mode_ || !driverKnowsMode_)
        driver_.push(control::kFlashMode,
                     ADVCI_EXT_PAYLOAD{.flags = static_cast<std::uint32_t>(flashModeToFlags(mode))});
    mode_ = mode;
    driverKnowsMode_ = true;
    return S_OK;
}

STDMETHODIMP FlashControl::GetFlashMode(FlashMode* mode)
{
    // With a null pointer the result comes from answer(), even where there is no flash.
    return mode && !hasFlash() ? E_FAIL : answer(mode, [&] { return mode_; });
}

STDMETHODIMP FlashControl::SetTorch(BOOL on)
{
    QV_RETURN_IF_FAILED(checkWatching());
    const ScopedLock lock(lock_);
    if (!hasLight() || shared_.isCaptureArmed())
        return E_FAIL;
    const Torch wanted = on ? Torch::On : Torch::Off;
    // An automatic torch stays automatic and nothing is pushed; the call then changes just
    // aeMode_. The same holds when torch_ already has the wanted value, which OnTorchModeRequest
    // relies on.
    if (torch_ != wanted && torch_ != Torch::Automatic) {
        torch_ = wanted;
        driver_.push(control::kTorchMode, ADVCI_EXT_PAYLOAD{.flags = on ? kTorchWithPower : 0,
                                                            .value = static_cast<std::int32_t>(torchPower_)});
    }
    aeMode_ = on ? AeFlashMode::On : AeFlashMode::Off;
    return S_OK;
}

STDMETHODIMP FlashControl::GetTorch(BOOL* on)
{
    return hasLight() ? answer(on, [&] { return torch_ == Torch::On; }) : E_FAIL;
}

STDMETHODIMP FlashControl::SetTorchPower(std::uint32_t power)
{
    QV_RETURN_IF_FAILED(checkWatching());
    const ScopedLock lock(lock_);
    if (!hasLight())
        return E_FAIL;
    // The driver is asked first, so a refused power leaves torchPower_ as it was.
    const HRESULT result = driver_.setNode(property::kLightPower, kTorchNode, static_cast<std::int32_t>(power));
    if (SUCCEEDED(result))
        torchPower_ = power;
    return result;
}

STDMETHODIMP FlashControl::GetTorchPower(std::uint32_t* power)
{
    return hasLight() ? answer(power, [&] { return torchPower_; }) : E_FAIL;
}

void FlashControl::ReadFlashInfo(bool sensorAlwaysHasFlash)
{
    constexpr std::uint32_t kFlashAndLight = 3;
    ADVCI_FLASH_MODE info;
    const HRESULT result = driver_.get(property::kFlashMode, info);
    // The condition is the whole && chain: a failed read counts as flash and light for a sensor
    // that always has them, unless the failure is E_NOINTERFACE.
    capability_ = FAILED(result) && result != E_NOINTERFACE && sensorAlwaysHasFlash ? kFlashAndLight : info.capability;
    // Starting from "off" would leave a light that the driver still has on: the first pass would see nothing to change.
    if (SUCCEEDED(result))
        lastSent_.state = stateShownBy(info.mode);
}

void FlashControl::OnFlashModeRequest(std::uint64_t flags)
{
    // Flags that give no mode leave mode_ alone, but singleFlash_ follows every request. A mode
    // that came from the driver counts as known, so SetFlashMode does not push the same one back.
    if (const auto mode = flashModeFromFlags(flags)) {
        mode_ = *mode;
        driverKnowsMode_ = true;
    }
    singleFlash_ = hasFlag(flags, DriverFlashFlag::SingleFlash);
}

void FlashControl::OnTorchModeRequest(const ADVCI_EXT_PAYLOAD& request)
{
    if (request.has(kTorchWithPower)) {
        torch_ = Torch::Automatic;
        torchPower_ = static_cast<std::uint32_t>(request.value);
    } else {
        torch_ = request.has(kTorchOn) ? Torch::On : Torch::Off;
    }
    // torch_ already has its new value, so this pushes nothing back to the driver. It brings
    // aeMode_ in line: On for a torch that is on, Off for one that is off or automatic.
    SetTorch(torch_ == Torch::On);
}

void FlashControl::holdAutomaticTorch()
{
    if (isTorchAutomatic())
        aeMode_ = lastSent_.state == QV_AIQ_FLASH_TORCH ? AeFlashMode::On : AeFlashMode::Off;
}

void FlashControl::beginStream()
{
    const Stream& stream = shared_.stream;
    // For a still, "on" would mean a flash on top of the torch.
    if (torch_ == Torch::On && stream.mode() == StreamMode::Still)
        aeMode_ = AeFlashMode::Off;
    // An automatic torch gets Auto for the length of a recording; endStream takes it back to Off.
    if (isTorchAutomatic() && stream.mode() == StreamMode::Video && stream.isRecording())
        aeMode_ = AeFlashMode::Auto;
}

void FlashControl::endStream()
{
    // The conditions mirror beginStream, so shared_.stream must still describe the stream that is
    // ending.
    const Stream& stream = shared_.stream;
    if (!isTorchAutomatic() && stream.mode() == StreamMode::Still)
        aeMode_ = torch_ == Torch::On ? AeFlashMode::On : AeFlashMode::Off;
    if (isTorchAutomatic() && stream.mode() == StreamMode::Video && stream.isRecording())
        aeMode_ = AeFlashMode::Off;
}

std::uint32_t FlashControl::stateShownBy(LightMode mode)
{
    if (mode == LightMode::Continuous)
        return QV_AIQ_FLASH_TORCH;
    return mode == LightMode::Strobe ? QV_AIQ_FLASH_PRE : QV_AIQ_FLASH_OFF;
}

LightMode FlashControl::lightModeFor(std::uint32_t state) const
{
    if (state == QV_AIQ_FLASH_TORCH)
        return LightMode::Continuous;
    // When the sensor is switched over for the still, the driver fires the main flash itself.
    const bool fires = state == QV_AIQ_FLASH_PRE || (state == QV_AIQ_FLASH_MAIN && shared_.stream.carriesStills());
    return fires ? LightMode::Strobe : LightMode::Off;
}

void FlashControl::SendFlashSetting(const qv_aiq_flash_setting& setting)
{
    // lastSent_ is left alone too, so the first setting after the still stream is compared with
    // the one sent before it.
    if (shared_.stream.mode() == StreamMode::Still)
        return;
    if (setting.power != lastSent_.power) {
        // For the torch, a change of setting.power is just the trigger: the node gets torchPower_,
        // not the value in the setting.
        if (setting.state == QV_AIQ_FLASH_TORCH)
            driver_.setNode(property::kLightPower, kTorchNode, static_cast<std::int32_t>(torchPower_));
        else
            driver_.setNode(property::kLightPower, kStrobeNode, setting.power);
    }
    // Comes after the power, so that a level written above is in place when the light comes on.
    if (setting.state != lastSent_.state)
        driver_.set(property::kFlashMode, ADVCI_FLASH_MODE{.mode = lightModeFor(setting.state)});
    lastSent_ = setting;
}

void FlashControl::SetAssistLight(bool on)
{
    // powerBeforeAssist_ doubles as the on/off state. A second "on", or an "off" without an "on",
    // ends here, so EndCaptureFocus can switch off without asking, and the optional has a value
    // wherever it is read below.
    if (on == powerBeforeAssist_.has_value() || !hasLight())
        return;
    if (on) {
        powerBeforeAssist_ = torchPower_;
        SetTorchPower(kAssistPower);
    }
    const HRESULT result =
        driver_.set(property::kFlashMode, ADVCI_FLASH_MODE{capability_, on ? LightMode::Continuous : LightMode::Off});
    // A light that could not be switched on is undone like one that is switched off. From a torch
    // power of 32, "on" goes to 50 and this returns to 32; clearing the optional lets the next
    // "on" try again.
    if (!on || FAILED(result)) {
        SetTorchPower(*powerBeforeAssist_);
        powerBeforeAssist_.reset();
    }
}

} // namespace qv::plugin

#include "plugin/controller/host/white_balance_control.h"

#include "plugin/platform/hresult.h"
#include "plugin/platform/trace.h"

#include <algorithm>

namespace qv::plugin {
namespace {

using Ext = ADVCI_EXT_PAYLOAD;

constexpr float kConvergedDistance = 0.05f;

} // namespace

STDMETHODIMP WhiteBalanceControl::SetAwbMode(AwbMode mode)
{
    QV_RETURN_IF_FAILED(checkWatching());
    const ScopedLock lock(lock_);
    if (locked_)
        return S_OK;
    if (!lightSourceOf(mode))
        return E_INVALIDARG;
    const bool isNew = std::exchange(mode_, mode) != mode;
    if (const auto record = awbModeToControl(mode, kelvin_); record && isNew)
        driver_.push(control::kWhiteBalanceMode, *record);
    return S_OK;
}

STDMETHODIMP WhiteBalanceControl::GetAwbMode(AwbMode* mode)
{
    return answer(mode, [&] { return mode_; });
}

STDMETHODIMP WhiteBalanceControl::GetAwbOption(std::uint32_t* option)
{
    return answer(option, [] { return 0u; });
}

STDMETHODIMP WhiteBalanceControl::SetAwbLock(BOOL lock)
{
    QV_RETURN_IF_FAILED(checkWatching());
    const ScopedLock guard(lock_);
    const bool wanted = lock != FALSE;
    if (wanted == locked_)
        return S_OK;

    Ext record{.flags = wanted ? Ext::kLock : 0};
    if (mode_ == AwbMode::Auto) {
        record.flags |= Ext::kAuto;
    } else if (mode_ != AwbMode::Temperature) {
        const auto preset = awbModeToPreset(mode_);
        if (!preset)
            return E_NOTIMPL;
        record.mode = Ext::kPreset;
        record.preset = *preset;
    }
    const HRESULT result = driver_.push(control::kWhiteBalanceMode, record);
    if (SUCCEEDED(result))
        locked_ = wanted;
    return result;
}

STDMETHODIMP WhiteBalanceControl::GetAwbLock(std::uint32_t* locked)
{
    return answer(locked, [&] { return locked_; });
}

STDMETHODIMP WhiteBalanceControl::SetColorTemperature(std::uint32_t kelvin)
{
    QV_RETURN_IF_FAILED(checkWatching());
    if (kelvin < kLowestTemperature || kelvin > kHighestTemperature)
        return E_INVALIDARG;
    const ScopedLock lock(lock_);
    if (std::exchange(kelvin_, kelvin) != kelvin && mode_ == AwbMode::Temperature)
        driver_.push(control::kWhiteBalanceMode, *awbModeToControl(mode_, kelvin));
    return S_OK;
}

STDMETHODIMP WhiteBalanceControl::GetColorTemperature(std::uint32_t* kelvin)
{
    return answer(kelvin, [&] { return std::max(kelvin_, kLowestTemperature); });
}

void WhiteBalanceControl::chooseManually(std::uint32_t kind, std::uint32_t kelvin, std::uint32_t preset)
{
    if (kind == Ext::kTemperature) {
        mode_ = AwbMode::Temperature;
        kelvin_ = kelvin;
    } else {
        mode_ = awbModeFromPreset(preset).value_or(AwbMode::Auto);
    }
}

void WhiteBalanceControl::OnWhiteBalanceRequest(const ADVCI_CONTROL_PAYLOAD& request)
{
    mode_ = AwbMode::Auto;
    if (request.flags != request.kAuto)
        chooseManually(Ext::kTemperature, static_cast<std::uint32_t>(request.value), 0);
}

void WhiteBalanceControl::OnWhiteBalanceRequest(const ADVCI_EXT_PAYLOAD& request)
{
    mode_ = AwbMode::Auto;
    if (request.has(Ext::kAuto))
        shared_.completions.owe(Completion::WhiteBalance);
    else if (request.has(Ext::kManual))
        chooseManually(request.mode, static_cast<std::uint32_t>(request.value), request.preset);

    lockWhenConverged_ = request.has(Ext::kLock);
    locked_ = locked_ && lockWhenConverged_;
}

void WhiteBalanceControl::applySettings(const ADVCI_SETTINGS_RECORD& record)
{
    mode_ = AwbMode::Auto;
    if (record.whiteBalanceFlags & Ext::kManual)
        chooseManually(record.whiteBalanceMode, record.colorTemperature, record.whiteBalancePreset);
}

// A still taken in the sensor's still mode keeps the white point of the preview before it.
void WhiteBalanceControl::setFrameKind(qv_aiq_frame_kind kind)
{
    const bool stillMode = shared_.stream.mode() == StreamMode::Still;
    frameKind_ = stillMode ? qv_aiq_frame_kind{QV_AIQ_FRAME_PREVIEW} : kind;
    enabled_ = !stillMode || !hasResult_;
}

void WhiteBalanceControl::run()
{
    // This request has no time-out, and a locked white point will come no nearer.
    if (locked_)
        shared_.completions.fulfil(Completion::WhiteBalance);
    if (!enabled_ || locked_)
        return;

    const qv_aiq_cct_range range{kelvin_, kelvin_};
    const qv_aiq_awb_position whitePosition{};
    const qv_aiq_awb_settings settings{frameKind_, *lightSourceOf(mode_), &range, &whitePosition};
    qv_aiq_awb_output* output = nullptr;
    qv_aiq_awb_run(shared_.engines->aiq(), &settings, &output);
    if (!output)
        return;
    result_ = *output;
    hasResult_ = true;
    traceSample("AWB: %u K, distance %.3f", result_.cct, result_.distance);

    if (mode_ != AwbMode::Temperature && std::exchange(kelvin_, result_.cct) != result_.cct)
        shared_.completions.noteColorTemperature(result_.cct);
    if (result_.distance < kConvergedDistance) {
        locked_ = lockWhenConverged_;
        shared_.completions.fulfil(Completion::WhiteBalance);
    }
}

} // namespace qv::plugin

// White balance: what applications and the driver ask for, and the AWB run.
#pragma once

#include "plugin/controller/host/shared_state.h"

namespace qv::plugin {

class WhiteBalanceControl final : public Facet<IAdvCIAWBControl> {
public:
    explicit WhiteBalanceControl(SharedState& shared) : Facet(shared), shared_(shared) {}

    STDMETHODIMP SetAwbMode(AwbMode mode) override;
    STDMETHODIMP GetAwbMode(AwbMode* mode) override;
    STDMETHODIMP SetAwbOption(std::uint32_t) override { return E_NOTIMPL; }
    STDMETHODIMP GetAwbOption(std::uint32_t* option) override;
    STDMETHODIMP SetAwbLock(BOOL lock) override;
    STDMETHODIMP GetAwbLock(std::uint32_t* locked) override;
    STDMETHODIMP SetColorTemperature(std::uint32_t kelvin) override;
    STDMETHODIMP GetColorTemperature(std::uint32_t* kelvin) override;

    // The rest is called under the 3A lock.

    void OnWhiteBalanceRequest(const ADVCI_CONTROL_PAYLOAD& request);
    void OnWhiteBalanceRequest(const ADVCI_EXT_PAYLOAD& request);
    void applySettings(const ADVCI_SETTINGS_RECORD& record);

    void setFrameKind(qv_aiq_frame_kind kind);
    void run();

    AwbMode mode() const { return mode_; }
    /// All zero before the first run.
    const qv_aiq_awb_output& result() const { return result_; }
    /// Null before the first run.
    const qv_aiq_awb_output* latest() const { return hasResult_ ? &result_ : nullptr; }

private:
    /// A temperature or a preset, as the driver names them. An unknown preset means automatic.
    void chooseManually(std::uint32_t kind, std::uint32_t kelvin, std::uint32_t preset);

    SharedState& shared_;
    AwbMode mode_ = AwbMode::Auto;
    /// The manual temperature. In the other modes it follows the estimate.
    std::uint32_t kelvin_ = 6500;
    qv_aiq_frame_kind frameKind_ = QV_AIQ_FRAME_PREVIEW;
    bool enabled_ = true;
    bool locked_ = false;
    bool lockWhenConverged_ = false;

    qv_aiq_awb_output result_{};
    bool hasResult_ = false;
};

} // namespace qv::plugin

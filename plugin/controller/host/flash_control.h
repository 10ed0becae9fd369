// The camera's light, in its three roles: flash, torch and focus assist.
#pragma once

#include "plugin/controller/host/shared_state.h"

namespace qv::plugin {

class FlashControl final : public Facet<IAdvCIFlashControl> {
public:
    explicit FlashControl(SharedState& shared) : Facet(shared), shared_(shared) {}

    STDMETHODIMP SetFlashMode(FlashMode mode) override;
    STDMETHODIMP GetFlashMode(FlashMode* mode) override;
    STDMETHODIMP SetTorch(BOOL on) override;
    STDMETHODIMP GetTorch(BOOL* on) override;
    STDMETHODIMP SetTorchPower(std::uint32_t power) override;
    STDMETHODIMP GetTorchPower(std::uint32_t* power) override;

    // The rest is called under the 3A lock.

    void ReadFlashInfo(bool sensorAlwaysHasFlash);
    bool hasFlash() const { return capability_ != 0; }

    void OnFlashModeRequest(std::uint64_t flags);
    void OnTorchModeRequest(const ADVCI_EXT_PAYLOAD& request);

    /// What the user chose for stills. Focus assist follows it.
    AeFlashMode stillMode() const { return aeFlashModeOf(mode_); }
    bool isSingleFlash() const { return singleFlash_; }
    bool isTorchOff() const { return torch_ == Torch::Off; }
    bool isTorchAutomatic() const { return torch_ == Torch::Automatic; }

    /// What AE may do with the light in its next run.
    AeFlashMode aeMode() const { return aeMode_; }
    void setAeMode(AeFlashMode mode) { aeMode_ = mode; }
    /// An automatic torch stays as AE has just set it.
    void holdAutomaticTorch();
    void beginStream();
    void endStream();

    void SendFlashSetting(const qv_aiq_flash_setting& setting);
    /// One of QV_AIQ_FLASH_OFF to QV_AIQ_FLASH_STILL_HOLD.
    std::uint32_t lastStateSent() const { return lastSent_.state; }

    void SetAssistLight(bool on);

private:
    enum class Torch {
        Off,
        On,
        Automatic ///< AE decides when a recording starts; the driver gives the power
    };

    bool hasLight() const { return (capability_ & ADVCI_FLASH_MODE::kContinuousLight) != 0; }
    LightMode lightModeFor(std::uint32_t state) const;
    /// The state whose light the driver has in that mode.
    static std::uint32_t stateShownBy(LightMode mode);

    SharedState& shared_;
    std::uint32_t capability_ = 0;

    FlashMode mode_ = FlashMode::Off;
    bool driverKnowsMode_ = false;
    bool singleFlash_ = false; ///< in a run of stills, only one takes the flash
    AeFlashMode aeMode_ = AeFlashMode::Off;
    qv_aiq_flash_setting lastSent_{};

    Torch torch_ = Torch::Off;
    std::uint32_t torchPower_ = 32;
    std::optional<std::uint32_t> powerBeforeAssist_; ///< set while the assist light is on
};

} // namespace qv::plugin

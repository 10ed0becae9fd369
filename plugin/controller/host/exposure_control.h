// Exposure: what applications and the driver ask for, the AE run, and the way of its result to the sensor.
#pragma once

#include "plugin/controller/exif.h"
#include "plugin/controller/host/flash_control.h"
#include "plugin/controller/portable/exposure_ring.h"

namespace qv::plugin {

/// A pass that only prepares an HDR capture must leave the sensor alone.
enum class AeRun { Normal, Forced, WithoutSending };

class ExposureControl final : public ExposureFacet {
public:
    ExposureControl(SharedState& shared, FlashControl& flash);

    STDMETHODIMP GetExposureParameter(ExposureParameter which, std::int32_t* value) override;
    STDMETHODIMP SetExposureParameter(ExposureParameter which, std::int32_t value) override;
    STDMETHODIMP GetExposureMode(ExposureMode* mode) override;
    STDMETHODIMP SetExposureMode(ExposureMode mode) override;
    STDMETHODIMP GetEvCompensation(float* ev) override;
    STDMETHODIMP SetEvCompensation(float ev) override;
    STDMETHODIMP GetMeteringMode(MeteringMode* mode) override;
    STDMETHODIMP SetMeteringMode(MeteringMode mode) override;
    STDMETHODIMP GetFlickerMode(std::uint32_t* mode) override;
    STDMETHODIMP SetFlickerMode(std::int32_t mode) override;
    STDMETHODIMP GetBacklightCompensation(BOOL* on) override;
    STDMETHODIMP SetBacklightCompensation(BOOL on) override;
    STDMETHODIMP SetAeLock(BOOL lock) override;
    STDMETHODIMP GetAeLock(std::uint32_t* locked) override;
    STDMETHODIMP SetExposureWindow(SAFEARRAY* window) override;
    STDMETHODIMP GetExposureWindow(SAFEARRAY* window) override;

    // The rest is called under the 3A lock.

    // ---- From the driver, which needs no echo of what it asked for ----
    void OnExposureRequest(const ADVCI_CONTROL_PAYLOAD& request);
    void OnExposureModeRequest(const ADVCI_EXT_PAYLOAD& request);
    void OnIsoRequest(std::uint64_t flags);
    void OnEvCompensationRequest(std::int32_t sixths) { settings_.ev = evFromSixths(sixths); }
    void OnAeTargetRequest(std::uint32_t mode);
    void OnAeMotionRequest(bool on) { switches_.motion_adaptation = on ? QV_AIQ_SWITCH_ON : QV_AIQ_SWITCH_OFF; }
    void setFacePriority(bool on) { switches_.face_priority = on ? QV_AIQ_SWITCH_ON : QV_AIQ_SWITCH_OFF; }
    void setFlickerMode(std::uint32_t mode) { settings_.flicker_mode = mode; }
    void allowLongerFrames(bool allowed) { mayLengthenFrames_ = allowed; }
    /// Mode, time, ISO and flicker.
    void applySettings(const ADVCI_SETTINGS_RECORD& record);

    // ---- For regions and scenes ----
    /// Where spot metering looks, in frame pixels.
    void aimAt(qv_aiq_point point) { point_ = shared_.stream.MapPointToAiq(point); }
    void unlock();
    void lockWhenConverged(bool wanted) { lockWhenConverged_ = wanted; }
    void preferShortExposures() { settings_.operating_mode = QV_AIQ_OPERATING_ACTION; }

    // ---- The 3A pass ----
    void setEnabled(bool enabled) { enabled_ = enabled; }
    void setFrameKind(qv_aiq_frame_kind kind) { settings_.frame_kind = kind; }
    /// A stream at 60 frames a second takes the action program.
    void followFrameRate();
    void run(AeRun kind);
    /// Tries AE for a still, without using the result.
    bool CheckAeForStill();
    void SendHdrExposures();
    void overrideExposure(const ADVCI_EXPOSURE_OVERRIDE& values);

    ExposureRing& results() { return results_; }
    /// For the parameter adaptor and the ISP; null before the first result.
    const qv_aiq_exposure* latest() const { return latest_; }
    bool isEnabled() const { return enabled_; }
    bool isLocked() const { return locked_; }
    bool wantsFaces() const { return switches_.face_priority == QV_AIQ_SWITCH_ON; }
    MeteringMode metering() const { return metering_; }
    float ev() const { return settings_.ev; }
    void describe(StillFacts& still) const;

private:
    static constexpr std::int32_t kAutomatic = -1;

    /// What the user chose. It counts as far as the mode says.
    struct Manual {
        std::int32_t exposureValue = -5;
        std::uint32_t time = 300000; ///< 100 ns
        std::int32_t iso = 200;

        std::int32_t timeUs() const { return static_cast<std::int32_t>(time / 10); }
    };

    struct Sent {
        std::int32_t timeUs = 300000;
        std::int32_t iso = 200;
        bool arrived = true;
    };

    bool hasHighFrameRate() const { return shared_.stream.record.frameRate == 60; }
    void ApplyExposureMode();
    void applyLock();
    void setManualTime(std::int32_t exposureValue);
    void setManualIso(std::int32_t iso);
    const qv_aiq_ae_output* runAe();
    void SendSensorExposure(const qv_aiq_ae_output& result);
    void onConverged();

    SharedState& shared_;
    FlashControl& flash_;

    ExposureMode mode_ = ExposureMode::Auto;
    Manual manual_;
    MeteringMode metering_ = MeteringMode::Average;
    qv_aiq_rect window_{}; ///< frame pixels
    bool mayLengthenFrames_ = true;
    bool enabled_ = true;
    bool locked_ = false;
    bool lockWhenConverged_ = false;

    qv_aiq_point point_{QV_AIQ_COORD_MAX / 2, QV_AIQ_COORD_MAX / 2};
    qv_aiq_ae_switches switches_{.still_hold = QV_AIQ_SWITCH_OFF, .high_contrast_flash = QV_AIQ_SWITCH_OFF};
    qv_aiq_exposure_bounds bounds_{kAutomatic, kAutomatic, kAutomatic, kAutomatic, kAutomatic, kAutomatic};
    qv_aiq_ae_settings settings_;

    ExposureRing results_{kLargestGridSide * kLargestGridSide};
    const qv_aiq_exposure* latest_ = nullptr; ///< in the ring
    Sent sent_;
};

} // namespace qv::plugin

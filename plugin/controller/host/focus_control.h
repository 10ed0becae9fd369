// Focus: what applications and the driver ask for, the AF run, and the way of its result to the lens.
//
// Besides focusing all the time, the camera can make a focus run: one search as for a still, with the exposure held
// and the assist light on if need be. It ends with AF's verdict, a time-out or a cancel.
#pragma once

#include "plugin/controller/host/exposure_control.h"

namespace qv::plugin {

class FocusControl final : public Facet<IAdvCIAFControl> {
public:
    FocusControl(SharedState& shared, ExposureControl& exposure, FlashControl& flash)
        : Facet(shared), shared_(shared), exposure_(exposure), flash_(flash)
    {
    }

    STDMETHODIMP SetFocusMode(FocusMode mode) override;
    STDMETHODIMP GetFocusMode(FocusMode* mode) override;
    STDMETHODIMP StartFocus(IMFAsyncCallback* callback, IUnknown* state) override;
    STDMETHODIMP CancelFocus(std::uint32_t) override;
    STDMETHODIMP SetFocusLock(BOOL lock) override;
    STDMETHODIMP GetFocusLock(std::uint32_t* locked) override;
    STDMETHODIMP SetFocusWindow(SAFEARRAY* window) override;
    STDMETHODIMP ReservedAf1(std::uint32_t) override { return available_ ? E_NOTIMPL : E_FAIL; }

    // The rest is called under the 3A lock.

    void ProbeAutoFocus(bool sensorIsTestPattern);
    bool isAvailable() const { return available_; }

    // ---- Modes and requests ----
    FocusMode mode() const { return mode_; }
    void ApplyFocusMode(FocusMode mode);
    void pushMode() const;
    void OnFocusRequest(const ADVCI_CONTROL_PAYLOAD& request);
    void OnFocusModeRequest(const ADVCI_EXT_PAYLOAD& request);
    void OnFocusTimeout();
    void OnRegionTimeout();

    /// A tuning tool's switch: a focus run may take longer, and the lens rests afterwards.
    bool longRuns = false;

    // ---- Regions of interest ----
    void setWindow(const qv_aiq_af_window& window) { window_ = window; }
    void focusOnRegion();
    void clearRegion();
    void lockAfterRun(bool wanted) { lockAfterRun_ = wanted; }

    // ---- The 3A pass ----
    /// Has no effect without a focus motor.
    void setEnabled(bool enabled) { enabled_ = enabled && available_; }
    void setFrameKind(qv_aiq_frame_kind kind) { settings_.frame_kind = kind; }
    void restartSearch() { settings_.restart = 1; }
    /// The next result goes to the lens, wherever that was sent before.
    void forgetLensPosition() { result_.lens_position = 0; }
    /// Null when AF did not run.
    const qv_aiq_af_output* run();
    /// After a normal pass: ends a focus run that AF has finished, or tells the caller who waits for it.
    void FocusSequenceStep();

private:
    /// What a focus run has put aside.
    struct BeforeRun {
        bool aeEnabled = true;
        qv_aiq_frame_kind frameKind = QV_AIQ_FRAME_PREVIEW;
    };

    void CheckFocusForStill();
    void StartCaptureFocus();
    void EndCaptureFocus();
    void StartFocusTimer();
    void finishRun();
    void endTimedOutRun();
    void endRegionRun();
    void MoveLens(const qv_aiq_af_output& output);

    SharedState& shared_;
    ExposureControl& exposure_;
    FlashControl& flash_;

    bool available_ = false;
    bool enabled_ = true;
    bool paused_ = false;
    FocusMode mode_ = FocusMode::Continuous;

    bool running_ = false;
    bool runIsForRegion_ = false;
    bool lockAfterRun_ = false;
    BeforeRun beforeRun_;
    ComPtr<IMFAsyncResult> waitingCaller_;

    qv_aiq_af_window window_{};
    qv_aiq_focus_manual manual_{.lens_position = 100};
    qv_aiq_af_settings settings_{.focus_range = QV_AIQ_FOCUS_RANGE_FULL, .window = &window_, .manual = &manual_};
    qv_aiq_af_output result_{};
    bool lensHasPosition_ = true; ///< false after the driver refused it
};

} // namespace qv::plugin

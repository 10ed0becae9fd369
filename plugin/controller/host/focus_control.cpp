/*
 * Turns focus requests from applications, the driver and regions of interest into settings for the
 * AF library, and sends its lens positions to the driver. Requests set the mode and may start a
 * run, which puts the exposure and frame kind aside in beforeRun_. In the 3A pass, run() calls the
 * library and FocusSequenceStep acts on its verdict; time-outs and cancels end a run by other
 * ways. Whichever way it ends, EndCaptureFocus restores what was put aside, and runIsForRegion_
 * tells whether the region has to be told.
 */
#include "plugin/controller/host/focus_control.h"

#include "common/numeric.h"
#include "plugin/platform/hresult.h"
#include "plugin/platform/registry.h"
#include "plugin/platform/scheduler.h"
#include "plugin/platform/trace.h"

namespace qv::plugin {
namespace {

using namespace std::chrono_literals;
using Ext = ADVCI_EXT_PAYLOAD;

constexpr auto kTimeout = 4000ms;
constexpr auto kLongTimeout = 20000ms;

std::uint32_t libraryModeOf(FocusMode mode)
{
    switch (mode) {
    case FocusMode::Infinity:
        return QV_AIQ_FOCUS_INFINITY;
    case FocusMode::Hyperfocal:
        return QV_AIQ_FOCUS_HYPERFOCAL;
    case FocusMode::Manual:
        return QV_AIQ_FOCUS_MANUAL;
    // Macro and NormalRange are autofocus as well and differ in the range from libraryRangeOf;
    // Region differs in the window mode that ApplyFocusMode sets.
    default:
        return QV_AIQ_FOCUS_AUTO;
    }
}

std::uint32_t libraryRangeOf(FocusMode mode)
{
    if (mode == FocusMode::Macro)
        return QV_AIQ_FOCUS_RANGE_MACRO;
    return mode == FocusMode::NormalRange ? QV_AIQ_FOCUS_RANGE_NORMAL : QV_AIQ_FOCUS_RANGE_FULL;
}

std::uint32_t assistModeOf(AeFlashMode flash)
{
    if (flash == AeFlashMode::Auto)
        return QV_AIQ_ASSIST_AUTO;
    return flash == AeFlashMode::On ? QV_AIQ_ASSIST_ON : QV_AIQ_ASSIST_OFF;
}

} // namespace

// ---- The interface ----

STDMETHODIMP FocusControl::SetFocusMode(FocusMode mode)
{
    QV_RETURN_IF_FAILED(checkWatching());
    const ScopedLock lock(lock_);
    // Region is a mode for internal use: focusOnRegion sets it, and an application cannot ask for
    // it here.
    if (!available_ || mode == FocusMode::Region)
        return E_FAIL;
    if (mode > FocusMode::Manual)
        return E_INVALIDARG;

    // Compared before ApplyFocusMode overwrites mode_. Setting the same one-shot mode again still
    // asks for a new run, but the driver is not told twice.
    const bool isNew = mode != mode_;
    ApplyFocusMode(mode);
    if (isOneShot(mode))
        CheckFocusForStill();
    if (isNew)
        pushMode();
    return S_OK;
}

STDMETHODIMP FocusControl::GetFocusMode(FocusMode* mode)
{
    return mode && !available_ ? E_FAIL : answer(mode, [&] { return mode_; });
}

STDMETHODIMP FocusControl::StartFocus(IMFAsyncCallback* callback, IUnknown* state)
{
    QV_RETURN_IF_FAILED(checkWatching());
    // Declared before the lock: an earlier caller's objects are released outside it.
    ComPtr<IMFAsyncResult> caller;
    const ScopedLock lock(lock_);
    if (!available_ || !shared_.stream.allowsFocusRun() || shared_.isCaptureArmed())
        return E_FAIL;
    // Without a callback there is no one to tell, and the queue would call through a null pointer. The run goes
    // ahead all the same.
    if (callback)
        QV_RETURN_IF_FAILED(MFCreateAsyncResult(nullptr, callback, state, caller.GetAddressOf()));
    // Does nothing when a run is already under way; the caller then waits for the verdict of that
    // one.
    StartCaptureFocus();
    waitingCaller_.Swap(caller);
    return S_OK;
}

STDMETHODIMP FocusControl::CancelFocus(std::uint32_t)
{
    ComPtr<IMFAsyncResult> caller;
    const ScopedLock lock(lock_);
    if (!available_)
        return E_FAIL;
    // Does not depend on running_: without a run it sets the exposure and frame kind from whatever
    // beforeRun_ holds.
    EndCaptureFocus();
    // A region's claim on a run that is over would make the next focus request stand aside.
    runIsForRegion_ = false;
    // The waiting caller is let go without being called, and released after the lock because
    // caller was declared first.
    waitingCaller_.Swap(caller);
    return S_OK;
}

STDMETHODIMP FocusControl::SetFocusLock(BOOL lock)
{
    QV_RETURN_IF_FAILED(checkWatching());
    const ScopedLock guard(lock_);
    // The exchange stores the new state and yields the old one, so the driver hears of changes
    // alone. In manual mode paused_ changes too, but the lock flag is not sent.
    if (const bool wanted = lock != FALSE; std::exchange(paused_, wanted) != wanted) {
        const std::uint64_t lockFlag = wanted && mode_ != FocusMode::Manual ? Ext::kLock : 0;
        driver_.push(control::kFocusMode, Ext{.flags = focusModeToFlags(mode_) | lockFlag});
    }
    return S_OK;
}

STDMETHODIMP FocusControl::GetFocusLock(std::uint32_t* locked)
{
    return available_ ? answer(locked, [&] { return paused_; }) : E_FAIL;
}

STDMETHODIMP FocusControl::SetFocusWindow(SAFEARRAY* window)
{
    if (!available_)
        return E_FAIL;
    // A window that fails the check gets that error; one that passes gets E_NOTIMPL.
    QV_RETURN_IF_FAILED(CheckWindowArray(window));
    return E_NOTIMPL;
}

// ---- Modes and requests ----

void FocusControl::ProbeAutoFocus(bool sensorIsTestPattern)
{
    ADVCI_CONTROL_PAYLOAD focus;
    available_ = SUCCEEDED(driver_.getStandard(control::kFocus, focus));
    enabled_ = available_;
    // CancelFocus can restore from beforeRun_ before any run has filled it. Without this, a cancel
    // would switch the exposure control on for a test pattern.
    beforeRun_.aeEnabled = !sensorIsTestPattern;
    if (ReadEnableAutoFocus().value_or(0) != 0)
        mode_ = FocusMode::Auto;
    traceProgress("AF: the camera has %s focus motor", available_ ? "a" : "no");
}

void FocusControl::ApplyFocusMode(FocusMode mode)
{
    mode_ = mode;
    manual_.kind = mode == FocusMode::Manual ? QV_AIQ_MANUAL_FOCUS_LENS_POSITION : QV_AIQ_MANUAL_FOCUS_HOLD;
    settings_.focus_mode = libraryModeOf(mode);
    settings_.window_mode = mode == FocusMode::Region ? QV_AIQ_FOCUS_WINDOW_CALLER : QV_AIQ_FOCUS_WINDOW_AUTO;
    // A region keeps the range of the mode before it.
    if (mode != FocusMode::Region)
        settings_.focus_range = libraryRangeOf(mode);
}

void FocusControl::pushMode() const
{
    driver_.push(control::kFocusMode, Ext{.flags = focusModeToFlags(mode_)});
}

void FocusControl::OnFocusRequest(const ADVCI_CONTROL_PAYLOAD& request)
{
    // An exact comparison: kAuto together with any other flag is taken as manual, and the value as
    // a lens position.
    if (request.flags == request.kAuto) {
        ApplyFocusMode(FocusMode::Auto);
        CheckFocusForStill();
    } else {
        ApplyFocusMode(FocusMode::Manual);
        manual_.lens_position = request.value;
    }
}

void FocusControl::OnFocusModeRequest(const ADVCI_EXT_PAYLOAD& request)
{
    Completions& completions = shared_.completions;
    if (!available_)
        return;
    // A cancel comes before all else: a mode or lock in the same request is ignored.
    if (request.has(Ext::kCancel)) {
        completions.forget(Completion::Focus);
        completions.cancelTimer(Timer::Focus);
        paused_ = false;
        return;
    }

    lockAfterRun_ = request.has(Ext::kLock);
    // A lock alone stops focus at once. A lock with kAuto lets it work first: paused_ is false
    // here, and finishRun sets it from lockAfterRun_.
    paused_ = lockAfterRun_ && !request.has(Ext::kAuto);
    ApplyFocusMode(focusModeFromFlags(request.lowFlags()));
    if (mode_ == FocusMode::Manual)
        manual_.lens_position = request.value;

    // No AF verdict will come for a fixed lens or without frames, so waiting for one would end in
    // the time-out.
    if (mode_ == FocusMode::Manual || !shared_.stream.framesFlow())
        return completions.completeAtOnce(Completion::Focus);

    // The time-out comes first: the request must end even where no run can start.
    completions.owe(Completion::Focus);
    StartFocusTimer();
    if (isOneShot(mode_))
        CheckFocusForStill();
}

void FocusControl::OnFocusTimeout()
{
    // The timer also runs for requests that started no run, and then there is nothing to restore.
    if (running_)
        endTimedOutRun();
}

void FocusControl::OnRegionTimeout()
{
    // A run that belongs to a focus request is left to its own timer.
    if (running_ && runIsForRegion_)
        endTimedOutRun();
}

// ---- Regions of interest ----

void FocusControl::focusOnRegion()
{
    shared_.region.focusDone = false;
    paused_ = false;
    ApplyFocusMode(FocusMode::Region);
    // A region's earlier run is ended first, or StartCaptureFocus would return at its guard and no
    // new run would begin. A run for a focus request is taken over instead. The claim must be set
    // before the start, which reads it to decide on the timer.
    if (std::exchange(runIsForRegion_, true))
        EndCaptureFocus();
    StartCaptureFocus();
}

void FocusControl::clearRegion()
{
    window_ = {};
    lockAfterRun_ = false;
    paused_ = false;
    if (!available_)
        return;
    if (std::exchange(runIsForRegion_, false))
        EndCaptureFocus();
    // Reads the region's flag, so a caller that clears it first keeps the mode as it is.
    if (shared_.region.active)
        ApplyFocusMode(FocusMode::Auto);
}

// ---- Focus runs ----

void FocusControl::CheckFocusForStill()
{
    // A region's run that is under way stands for this one.
    if (!available_ || std::exchange(runIsForRegion_, false))
        return;
    if (shared_.stream.allowsFocusRun() && !shared_.isCaptureArmed() && !shared_.region.active)
        StartCaptureFocus();
}

void FocusControl::StartFocusTimer()
{
    shared_.completions.startTimer(Timer::Focus, longRuns ? kLongTimeout : kTimeout);
}

void FocusControl::StartCaptureFocus()
{
    // A second start must not reach the saving below. It would replace, say, {true, PREVIEW} with
    // the run's own {false, STILL}, and the exposure would stay off after the run.
    if (std::exchange(running_, true))
        return;
    // A region's run ends with the region's own time-out. A focus timer of its own would complete a focus request
    // that nobody made.
    if (!runIsForRegion_ && !shared_.completions.isOwed(Completion::Region))
        StartFocusTimer();
    beforeRun_ = {exposure_.isEnabled(), settings_.frame_kind};
    exposure_.setEnabled(false);
    // Asks what AF said in its last result. A torch that is on or automatic is left alone, since
    // ending the assist light switches the light off.
    if (result_.assist_light && flash_.isTorchOff())
        flash_.SetAssistLight(true);
    settings_.frame_kind = QV_AIQ_FRAME_STILL;
    traceProgress("AF: a run starts");
}

void FocusControl::EndCaptureFocus()
{
    settings_.frame_kind = beforeRun_.frameKind;
    flash_.SetAssistLight(false);
    exposure_.setEnabled(beforeRun_.aeEnabled);
    running_ = false;
}

void FocusControl::FocusSequenceStep()
{
    // Any other status means that the search goes on.
    if (result_.status != QV_AIQ_AF_FOCUSED && result_.status != QV_AIQ_AF_FAILED)
        return;
    if (running_) {
        finishRun();
    } else if (waitingCaller_) {
        // Reached with no run under way, so a caller of StartFocus hears of the verdict in a later
        // pass than the one that ended the run.
        waitingCaller_->SetStatus(result_.status == QV_AIQ_AF_FAILED ? E_FAIL : S_OK);
        MFInvokeCallback(waitingCaller_.Get());
        waitingCaller_.Reset();
    }
}

void FocusControl::finishRun()
{
    traceProgress("AF: the run ends with status %u at %d", result_.status, result_.lens_position);
    shared_.completions.cancelTimer(Timer::Focus);
    EndCaptureFocus();
    // Keeps a lock that SetFocusLock has set during the run, and adds the one that was asked for
    // along with the request.
    paused_ = paused_ || lockAfterRun_;
    shared_.completions.fulfil(Completion::Focus);

    if (runIsForRegion_)
        endRegionRun();
    else if (longRuns)
        enabled_ = false;
}

// Left set, the region's claim on the run would make the next focus request stand aside for a run that is over.
void FocusControl::endTimedOutRun()
{
    EndCaptureFocus();
    if (runIsForRegion_)
        endRegionRun();
}

void FocusControl::endRegionRun()
{
    runIsForRegion_ = false;
    // Focus goes on in the region's window.
    const std::uint32_t windowMode = settings_.window_mode;
    // This sets window_mode back to automatic, hence the copy taken before and restored after.
    ApplyFocusMode(FocusMode::Auto);
    settings_.window_mode = windowMode;
    shared_.region.focusDone = true;
}

// ---- The 3A pass ----

const qv_aiq_af_output* FocusControl::run()
{
    // Without a call to the library no position is sent, so the lens stays where it is.
    if (!enabled_ || paused_)
        return nullptr;

    settings_.assist_mode = assistModeOf(flash_.stillMode());
    qv_aiq_af_output* output = nullptr;
    const qv_status status = qv_aiq_af_run(shared_.engines->aiq(), &settings_, &output);
    // A restart holds for one call, whether that succeeded or not.
    settings_.restart = 0;
    if (status != QV_OK || !output)
        return output;

    // Must come before result_ is replaced: MoveLens compares the new position with the old one
    // there.
    MoveLens(*output);
    result_ = *output;
    traceSample("AF: status %u, lens %d", result_.status, result_.lens_position);
    // Serves requests in modes without a run of their own. During a run, finishRun completes the
    // request instead.
    if (!running_ && result_.final_reached)
        shared_.completions.fulfil(Completion::Focus);
    return output;
}

void FocusControl::MoveLens(const qv_aiq_af_output& output)
{
    // An unchanged position is sent again if AF asks for a move or the driver refused the last
    // one. For example, 120 after a refused 120 goes out once more.
    if (output.move != 1 && output.lens_position == result_.lens_position && lensHasPosition_)
        return;
    // Seconds become microseconds, so 2.5 gives 2500000. The library gets time and position with
    // its next call.
    settings_.lens_move_time_us = saturate<std::uint64_t>(GetSecondsNow() * 1e6);
    settings_.lens_position = output.lens_position;
    lensHasPosition_ = SUCCEEDED(driver_.set(property::kLensPosition, output.lens_position));
}

} // namespace qv::plugin

// The driver's queue of notifications. An unknown kind ends the drain; the rest waits for the next signal.
#include "plugin/controller/host/host_controller.h"

#include "plugin/controller/host/region.h"
#include "plugin/platform/trace.h"

namespace qv::plugin {

void CAdvCI3A::OnNotificationEvent()
{
    ADVCI_NOTIFICATION notification;
    HRESULT result = S_OK;
    while (SUCCEEDED(result = shared_.driver.fetch(method::kNextNotification, notification))) {
        if (!dispatch(notification))
            return;
    }
    traceProgress("3A: the notification queue gave 0x%08lX", result);
}

bool CAdvCI3A::dispatch(const ADVCI_NOTIFICATION& notification)
{
    const GUID& kind = notification.kind;
    const bool starts = notification.payload<std::uint32_t>() != 0;

    // HDR work takes long, and needs nothing that the 3A lock guards.
    if (kind == ADVCI_NOTIFY_HDR_TRIGGER) {
        hdr_.Capture();
        return true;
    }
    if (kind == ADVCI_NOTIFY_CAPTURE) {
        OnCaptureNotification(starts);
        return true;
    }

    const ScopedLock lock(shared_.lock);
    const auto change = notification.payload<ADVCI_PROPERTY_CHANGE>();
    if (kind == ADVCI_NOTIFY_STREAM)
        OnStreamConfig(notification.payload<ADVCI_STREAM_RECORD>());
    else if (kind == ADVCI_NOTIFY_STOP)
        OnStreamStop();
    else if (kind == ADVCI_NOTIFY_PROCAMP)
        OnVideoProcAmpRequest(change.item.id, change.control);
    else if (kind == ADVCI_NOTIFY_CAMERACONTROL)
        OnCameraControlRequest(change.item.id, change.control);
    else if (kind == ADVCI_NOTIFY_AE_TRIGGER)
        OnAeTriggerNotification(starts);
    else
        return false;
    return true;
}

void CAdvCI3A::OnStreamConfig(const ADVCI_STREAM_RECORD& record)
{
    traceProgress("3A: stream mode %d at %u frames a second, recording %u, grid %u x %u", static_cast<int>(record.mode),
                  record.frameRate, record.recording, record.statistics.grid.width, record.statistics.grid.height);
    leaveStreamFor(record);
    shared_.stream.record = record;
    controls_.exposure.followFrameRate();
    if (FAILED(tuning_.ReadSensorMode()))
        return;
    loop_.SetFrameKind(shared_.stream.frameKind());

    paused_ = !loop_.ResizeStatisticsBuffer();
    if (paused_)
        return;
    controls_.picture.forgetUploads();
    controls_.exposure.results().ClearAeRing();
    controls_.stabiliser.sendInitialTable();

    controls_.flash.beginStream();
    runFirstPass();
    controls_.flash.holdAutomaticTorch();
}

void CAdvCI3A::leaveStreamFor(const ADVCI_STREAM_RECORD& next)
{
    const ADVCI_STREAM_RECORD& last = shared_.stream.record;
    FocusControl& focus = controls_.focus;

    const bool wasPreview = last.mode == StreamMode::Preview || last.mode == StreamMode::PreviewWithStills;
    if (wasPreview && next.mode == last.mode) {
        focus.restartSearch();
        focus.forgetLensPosition();
    }
    if (next.mode == StreamMode::Still)
        return;

    if (last.mode == StreamMode::Still) {
        dropRegionAfterStill(shared_, controls_);
        focus.setEnabled(true);
    }
    if (next.statistics.grid != last.statistics.grid || next.statistics.blockSize != last.statistics.blockSize)
        focus.restartSearch();
}

// The sensor and the ISP get their settings before the stream's first frame.
void CAdvCI3A::runFirstPass()
{
    if (tuning_.isRetuned())
        return loop_.Run3A();

    const bool isStill = shared_.stream.mode() == StreamMode::Still;
    if (isStill && shared_.stream.record.hdrRequested && hdr_.Arm()) {
        loop_.Run3A(AeRun::WithoutSending);
        controls_.exposure.SendHdrExposures();
        return;
    }
    if (!isStill)
        hdr_.Disarm();
    loop_.Run3A(AeRun::Forced);
}

void CAdvCI3A::OnStreamStop()
{
    traceProgress("3A: the stream stops");
    paused_ = true;
    controls_.flash.endStream();
}

// Before a recording, AE decides whether an automatic torch is needed.
void CAdvCI3A::OnAeTriggerNotification(bool starts)
{
    FlashControl& flash = controls_.flash;
    if (shared_.stream.mode() != StreamMode::Video || shared_.stream.isRecording() || !flash.isTorchAutomatic())
        return;
    flash.setAeMode(starts ? AeFlashMode::Auto : AeFlashMode::Off);
    if (starts) {
        loop_.Run3A(AeRun::Forced);
        flash.holdAutomaticTorch();
    }
}

void CAdvCI3A::OnCaptureNotification(bool starts)
{
    if (hdr_.isOn()) {
        if (!starts)
            hdr_.FreeBuffers();
        else if (hdr_.PrepareBuffers())
            hdr_.SendBuffers();
    } else if (!starts) {
        const ScopedLock lock(shared_.lock);
        capture_.cancel();
    }
}

} // namespace qv::plugin

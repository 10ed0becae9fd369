#include "plugin/controller/host/capture_sequence.h"

#include "plugin/platform/trace.h"

namespace qv::plugin {
namespace {

constexpr int kMostFramesForAe = 3;
/// A light that was asked for shows within three frames. After this many it will not come any more.
constexpr int kMostFramesForLight = 30;

} // namespace

void CaptureSequence::OnVideoControlModeRequest(const ADVCI_REQUEST& request, bool hdrIsOn)
{
    flashFrameTime_ = 0;
    flashFired_ = false;

    const auto asked = request.payload<ADVCI_VIDEO_MODE_PAYLOAD>();
    if (asked.mode != asked.kTrigger && asked.mode != asked.kStartPhotoSequence)
        return;
    shared_.stillTrigger = ADVCI_REQUEST::carrying(request.item, asked);
    shared_.stillTrigger->flags = request.flags;

    if (!hdrIsOn && CheckFlashForStill()) {
        step_ = Step::PreFlash;
        sawUnlitFrame_ = sawMainFlashFrame_ = false;
        framesWaited_ = 0;
    } else if (asked.mode == asked.kTrigger && !controls_.exposure.CheckAeForStill()) {
        step_ = Step::WaitAe;
        framesWaited_ = 0;
    } else {
        FinishCaptureSequence();
    }
}

bool CaptureSequence::CheckFlashForStill() const
{
    const FlashControl& flash = controls_.flash;
    if (!flash.hasFlash() || flash.stillMode() == AeFlashMode::Off || !flash.isTorchOff() ||
        controls_.exposure.isLocked())
        return false;

    switch (shared_.stream.mode()) {
    case StreamMode::Preview:
    case StreamMode::PreviewWithStills:
        return true;
    case StreamMode::Video:
        return !shared_.stream.isRecording();
    case StreamMode::Continuous:
        return flash.isSingleFlash();
    default:
        return false;
    }
}

void CaptureSequence::step(std::uint32_t frameFlashState)
{
    switch (step_) {
    case Step::WaitAe:
        return CaptureStepWaitAe();
    case Step::PreFlash:
        return CaptureStepPreFlash();
    case Step::FlashFrames:
        return CaptureStepFlashFrames(frameFlashState);
    case Step::MainFlash:
        if (frameFlashState == QV_AIQ_FLASH_MAIN)
            endFlash();
        return;
    case Step::Idle:
        return;
    }
}

void CaptureSequence::CaptureStepWaitAe()
{
    loop_.Run3A();
    if (controls_.exposure.results().newest().converged || ++framesWaited_ == kMostFramesForAe)
        FinishCaptureSequence();
}

void CaptureSequence::CaptureStepPreFlash()
{
    FlashControl& flash = controls_.flash;
    flash.setAeMode(flash.stillMode());
    loop_.SetFrameKind(QV_AIQ_FRAME_STILL);
    loop_.Run3A();

    const std::uint32_t decided = flash.lastStateSent();
    if (decided == QV_AIQ_FLASH_OFF || decided == QV_AIQ_FLASH_MAIN)
        FinishCaptureSequence();
    else
        waitForFlashFrames(Step::FlashFrames);
    if (decided == QV_AIQ_FLASH_OFF)
        flash.setAeMode(AeFlashMode::Off);
    flashFired_ = flash.lastStateSent() == QV_AIQ_FLASH_PRE || flash.lastStateSent() == QV_AIQ_FLASH_MAIN;
}

void CaptureSequence::CaptureStepFlashFrames(std::uint32_t frameFlashState)
{
    if (frameFlashState == QV_AIQ_FLASH_TORCH) {
        traceFailure("capture: a frame lit by the torch came in place of the pre-flash");
        return FinishCaptureSequence();
    }
    const bool isRepeat = (frameFlashState == QV_AIQ_FLASH_OFF && std::exchange(sawUnlitFrame_, true)) ||
                          (frameFlashState == QV_AIQ_FLASH_MAIN && std::exchange(sawMainFlashFrame_, true));
    if (isRepeat || frameFlashState != controls_.flash.lastStateSent()) {
        if (++framesWaited_ == kMostFramesForLight)
            finishWithoutFlash();
        return;
    }

    framesWaited_ = 0;
    loop_.Run3A();
    if (controls_.flash.lastStateSent() == QV_AIQ_FLASH_MAIN)
        FinishCaptureSequence();
    else if (controls_.flash.lastStateSent() == QV_AIQ_FLASH_OFF)
        finishWithoutFlash();
}

// The light has failed, or a control has changed since the pre-flash. The trigger must be completed all the same.
void CaptureSequence::finishWithoutFlash()
{
    traceFailure("capture: the flash sequence was broken off");
    controls_.flash.setAeMode(AeFlashMode::Off);
    controls_.focus.setEnabled(true);
    flashFired_ = false;
    loop_.Run3A();
    FinishCaptureSequence();
}

void CaptureSequence::FinishCaptureSequence()
{
    if (shared_.stream.mode() == StreamMode::PreviewWithStills) {
        controls_.picture.beginStillParameters();
        loop_.Run3A();
        controls_.picture.endStillParameters();
        skipNextFrame_ = true;
    }

    ADVCI_REQUEST completion = *shared_.stillTrigger;
    shared_.driver.CompleteRequest(completion);
    traceProgress("capture: ready, with flash state %u", controls_.flash.lastStateSent());

    if (controls_.flash.lastStateSent() == QV_AIQ_FLASH_MAIN && shared_.stream.carriesStills())
        waitForFlashFrames(Step::MainFlash);
    else
        disarm();
    restoreFrameKind();
}

void CaptureSequence::cancel()
{
    if (!shared_.isCaptureArmed())
        return;
    restoreFrameKind();
    endFlash();
}

void CaptureSequence::waitForFlashFrames(Step step)
{
    step_ = step;
    const Completions& completions = shared_.completions;
    controls_.focus.setEnabled(completions.isOwed(Completion::Region) || completions.isOwed(Completion::Focus));
}

// The other streams end with the still, and the next configuration sets the kind.
void CaptureSequence::restoreFrameKind()
{
    if (shared_.stream.carriesStills())
        loop_.SetFrameKind(shared_.stream.frameKind());
}

void CaptureSequence::disarm()
{
    step_ = Step::Idle;
    shared_.stillTrigger.reset();
}

void CaptureSequence::endFlash()
{
    disarm();
    controls_.flash.setAeMode(AeFlashMode::Off);
    controls_.focus.setEnabled(true);
}

std::int64_t CaptureSequence::GetStillExposureInfo()
{
    if (controls_.flash.isSingleFlash() && flashFired_ && flashFrameTime_ == 0)
        shared_.driver.get(property::kFlashFrameTime, flashFrameTime_);
    return flashFrameTime_;
}

} // namespace qv::plugin

// What comes between the driver's request for a still and its completion: a few frames for the exposure to settle, or a
// pre-flash from which AE works out the main flash. While the sequence is armed, it takes the place of the normal pass.
#pragma once

#include "plugin/controller/host/frame_loop.h"

namespace qv::plugin {

/// Everything here is under the 3A lock.
class CaptureSequence {
public:
    CaptureSequence(SharedState& shared, Controls& controls, FrameLoop& loop)
        : shared_(shared), controls_(controls), loop_(loop)
    {
    }

    /// An HDR still takes no flash.
    void OnVideoControlModeRequest(const ADVCI_REQUEST& request, bool hdrIsOn);
    /// The driver has ended the capture; an open request is not completed.
    void cancel();

    bool awaitsPreFlash() const { return step_ == Step::FlashFrames; }
    /// True once after a still with ISP parameters of its own: the next frame must not replace them.
    bool takeSkippedFrame() { return std::exchange(skipNextFrame_, false); }
    /// For each frame while the sequence is armed.
    void step(std::uint32_t frameFlashState);

    std::int64_t GetStillExposureInfo();

private:
    enum class Step { Idle, WaitAe, PreFlash, FlashFrames, MainFlash };

    bool CheckFlashForStill() const;
    void CaptureStepWaitAe();
    void CaptureStepPreFlash();
    void CaptureStepFlashFrames(std::uint32_t frameFlashState);
    void FinishCaptureSequence();
    void finishWithoutFlash();

    /// The flash would mislead focus, so it rests unless the driver waits for it.
    void waitForFlashFrames(Step step);
    void restoreFrameKind();
    void disarm();
    void endFlash();

    SharedState& shared_;
    Controls& controls_;
    FrameLoop& loop_;

    Step step_ = Step::Idle;
    int framesWaited_ = 0;
    bool sawUnlitFrame_ = false;
    bool sawMainFlashFrame_ = false;
    bool skipNextFrame_ = false;

    bool flashFired_ = false;
    std::int64_t flashFrameTime_ = 0;
};

} // namespace qv::plugin

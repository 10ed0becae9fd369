// The two halves of a frame's work: its statistics go in, and the algorithms run on them.
#pragma once

#include "plugin/controller/host/focus_control.h"
#include "plugin/controller/host/picture_control.h"
#include "plugin/controller/host/stabiliser.h"
#include "plugin/controller/portable/statistics_frame.h"

namespace qv::plugin {

/// Everything that an application or the driver can set. Each control uses only those before it.
struct Controls {
    explicit Controls(SharedState& shared)
        : flash(shared), exposure(shared, flash), whiteBalance(shared), focus(shared, exposure, flash),
          picture(shared, exposure, whiteBalance, flash), stabiliser(shared)
    {
    }

    FlashControl flash;
    ExposureControl exposure;
    WhiteBalanceControl whiteBalance;
    FocusControl focus;
    PictureControl picture;
    Stabiliser stabiliser;
};

/// Everything here is under the 3A lock.
class FrameLoop {
public:
    FrameLoop(SharedState& shared, Controls& controls) : shared_(shared), controls_(controls) {}

    /// Fits the buffers to the stream's statistics. False when their description makes no sense.
    bool ResizeStatisticsBuffer();

    /// Reads the waiting frame and gives it to the 3A library. The result is the light that the frame was taken in,
    /// or nothing when the frame is dropped. With `preFlashOnly`, any other frame is only read.
    std::optional<std::uint32_t> SetStatistics(bool preFlashOnly);

    void Run3A(AeRun aeRun = AeRun::Normal);

    void SetFrameKind(qv_aiq_frame_kind kind);
    /// Scene detection waits for the first frame of a stream that is put to use.
    void noteFrameUsed() { hasSeenFrame_ = true; }

    /// In the pixels of the stream's frame. They hold until the next call.
    void SetFaces(const qv_face_list& faces);

private:
    std::optional<StatisticsFrame> ReadStatistics();
    bool readStatisticsInfo();
    void detectScene(const qv_aiq_af_output* focus);

    SharedState& shared_;
    Controls& controls_;

    std::vector<std::uint8_t> buffer_;
    bool hasSeenFrame_ = false;
    std::array<qv_face_record, ADVCI_FACE_PAYLOAD::kCapacity> faceRecords_{};
    qv_face_list faces_{0, faceRecords_.data()};
};

} // namespace qv::plugin

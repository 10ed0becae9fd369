// The stream that the driver has configured, and the mapping of its pixels into the 3A library's space.
#pragma once

#include "plugin/driver/portable/payloads.h"

namespace qv::plugin {

class Stream {
public:
    ADVCI_STREAM_RECORD record;

    StreamMode mode() const { return record.mode; }
    bool isRecording() const { return record.recording != 0; }
    ADVCI_SIZE frameSize() const { return record.statistics.frame; }
    qv_aiq_frame_kind frameKind() const;

    /// A still or a recording is being taken.
    bool IsStreamActive() const;
    /// The camera shows a preview.
    bool IsStreamRunning() const;
    /// Whether a request can wait for the 3A pass to complete it.
    bool framesFlow() const { return IsStreamActive() || IsStreamRunning(); }
    bool runs3A() const { return mode() != StreamMode::Still && mode() != StreamMode::None; }
    bool allowsFocusRun() const;
    /// Whether stills are frames of this stream, so that the plug-in itself must fire the main flash.
    bool carriesStills() const { return mode() == StreamMode::Continuous || mode() == StreamMode::PreviewWithStills; }

    void SetZoom(std::int32_t step);
    float magnification() const { return 1.0f / visibleShare_; }

    /// From pixels of the zoomed frame. The results lie within the library's space.
    qv_aiq_point MapPointToAiq(qv_aiq_point point) const;
    qv_aiq_af_window MapRectToAiq(const qv_aiq_af_window& window) const;

    /// The part of a requested region that lies in the frame. It may be empty.
    qv_aiq_af_window clipToFrame(const qv_aiq_rect& region) const;

private:
    float visibleShare_ = 1.0f; ///< of the full frame's width and height
};

qv_aiq_point centreOf(const qv_aiq_af_window& window);

} // namespace qv::plugin

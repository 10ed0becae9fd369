// Chooses the mains frequency whose flicker the exposure time avoids.
//
// Avoiding flicker removes the very bands that it was detected by. A decision therefore stands until another is made.
// Until one is, the exposure avoids the tuned default mains, else the one whose bands could not be seen at this frame
// rate (see FlickerDetector).
#pragma once

#include "aiq/ae/flicker_detector.h"
#include "aiq/ae/mains_history.h"
#include "aiq/ae/sensor_clock.h"
#include "aiq/aiqd.h"
#include "aiq/statistics/frame_statistics.h"

#include <cstdint>
#include <optional>

namespace qv::aiq::ae {

class FlickerControl {
public:
    /// A `defaultMode` of 50 or 60 Hz yields to the majority that the last start has left.
    FlickerControl(std::uint32_t defaultMode, const PersistentData& aiqd, GridSize maxGrid);

    /// The QV_AIQ_FLICKER value in use. `frame` may be null.
    std::uint32_t modeFor(std::uint32_t requested, const FrameStatistics* frame,
                          const std::optional<SensorClock>& clock);

    /// Empty for a record that is not AE's.
    Bytes aiqdRecord(AiqdRecord record) const;

    /// The time between the last two frames that the detector took, which its two-frame estimate compared, in
    /// microseconds; 0 when unknown, and for the first.
    std::int64_t frameTimeUs() const { return frameTimeUs_; }

private:
    std::uint64_t timeSinceDetectedFrame(const FrameStatistics& frame);
    void detect(const FrameStatistics& frame, const SensorClock& clock);

    FlickerDetector detector_;
    MainsHistory history_;
    std::uint32_t defaultMode_;
    std::uint32_t decided_ = QV_AIQ_FLICKER_AUTO;
    std::uint64_t lastFrameSerial_ = 0;
    std::optional<std::uint64_t> detectedFrameUs_; ///< the time stamp of the last frame that the detector took
    std::int64_t frameTimeUs_ = 0;
};

} // namespace qv::aiq::ae

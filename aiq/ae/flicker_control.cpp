#include "aiq/ae/flicker_control.h"

#include "common/numeric.h"

#include <array>
#include <utility>

namespace qv::aiq::ae {

namespace {

constexpr std::uint32_t kAiqdTag = 0x140129;
constexpr std::array<std::uint32_t, 2> kAiqdHeader{kAiqdTag, 0};

/// Below about one period of 60 Hz flicker nothing could be avoided; over ten periods the bands average out.
constexpr double kLeastTotalExposure = 7916.35;
constexpr std::int32_t kLongestTimeUs = 100000;

MainsHistory restoredHistory(const PersistentData& aiqd)
{
    ByteReader header(aiqd.incoming(AiqdRecord::AeHeader));
    ByteReader data(aiqd.incoming(AiqdRecord::AeData));
    return header.u32() == kAiqdTag && data.size() == sizeof(MainsHistory) ? data.read<MainsHistory>() : MainsHistory();
}

} // namespace

FlickerControl::FlickerControl(std::uint32_t defaultMode, const PersistentData& aiqd, GridSize maxGrid)
    : detector_(maxGrid), history_(restoredHistory(aiqd)), defaultMode_(QV_AIQ_FLICKER_AUTO)
{
    if (isMains(defaultMode))
        defaultMode_ = isMains(history_.majority) ? history_.majority : defaultMode;
}

std::uint32_t FlickerControl::modeFor(std::uint32_t requested, const FrameStatistics* frame,
                                      const std::optional<SensorClock>& clock)
{
    if (requested != QV_AIQ_FLICKER_AUTO || !frame || !frame->focusGrid() || !frame->exposure() || !clock)
        return requested;
    const bool isNewFrame = frame->serial() != lastFrameSerial_;
    lastFrameSerial_ = frame->serial();
    if (frame->totalExposure() <= kLeastTotalExposure || frame->exposure()->exposure_time_us >= kLongestTimeUs)
        return decided_;
    if (isNewFrame)
        detect(*frame, *clock);
    if (isMains(decided_))
        return decided_;
    return isMains(defaultMode_) ? defaultMode_ : detector_.unseenMains();
}

/// 0 for the first frame, and for one that does not come after the last.
std::uint64_t FlickerControl::timeSinceDetectedFrame(const FrameStatistics& frame)
{
    const std::optional<std::uint64_t> lastUs = std::exchange(detectedFrameUs_, frame.timeUs());
    return lastUs && frame.timeUs() > *lastUs ? frame.timeUs() - *lastUs : 0;
}

void FlickerControl::detect(const FrameStatistics& frame, const SensorClock& clock)
{
    const LumaMap* luma = frame.lumaMap();
    if (!luma)
        return;

    // The detector compares this frame with the last one that it took, so the frame time must span those two. Frames
    // that it never took (in a chosen mode, without a luma map, exposed too briefly or too long) leave a gap. Timed
    // from the frame before, frames three apart, across which 50 Hz bands stand still at 30 frames a second, would pass
    // for successive ones, across which they drift, and bands that such frames cannot show would count as not there.
    frameTimeUs_ = saturate<std::int64_t>(timeSinceDetectedFrame(frame));

    // An undecided frame keeps the mains decided last. Once the exposure avoids the flicker its bands are gone, and
    // going back to undecided would bring them back, on and off for ever.
    const std::uint32_t decision = detector_.decide(*luma, clock.readoutUs(), frameTimeUs_);
    if (isMains(decision))
        decided_ = decision;
    // A held decision counts too: the bands are gone before there would be a majority. Under 50 Hz at 30 frames a
    // second only some 6 frames decide for themselves before the exposure avoids the bands, and a majority needs the
    // weight of 7. A mains that is only assumed, because its bands could not be seen, is no decision and counts not.
    if (isMains(decided_))
        history_.add(decided_);
}

Bytes FlickerControl::aiqdRecord(AiqdRecord record) const
{
    if (record == AiqdRecord::AeData)
        return bytesAt(&history_, sizeof history_);
    return record == AiqdRecord::AeHeader ? bytesAt(&kAiqdHeader, sizeof kAiqdHeader) : Bytes();
}

} // namespace qv::aiq::ae

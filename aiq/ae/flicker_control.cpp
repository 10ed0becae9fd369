#include "aiq/ae/flicker_control.h"

#include <array>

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
    if (frame->totalExposure() <= kLeastTotalExposure || frame->exposure()->exposure_time_us >= kLongestTimeUs)
        return decided_;
    detect(*frame, *clock);
    return isMains(decided_) ? decided_ : defaultMode_;
}

void FlickerControl::detect(const FrameStatistics& frame, const SensorClock& clock)
{
    const LumaMap* luma = frame.lumaMap();
    if (!luma || frame.serial() == lastFrameSerial_)
        return;
    lastFrameSerial_ = frame.serial();

    // An undecided frame keeps the mains decided last. Once the exposure avoids the flicker its bands are gone, and
    // going back to undecided would bring them back, on and off for ever.
    const std::uint32_t decision = detector_.decide(*luma, clock.readoutUs());
    if (isMains(decision))
        decided_ = decision;
    // A standing decision counts too: the bands are gone before there would be a majority.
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

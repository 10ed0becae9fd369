#include "plugin/controller/portable/stream.h"

#include "common/numeric.h"

#include <algorithm>

namespace qv::plugin {
namespace {

constexpr ADVCI_SIZE kAssumedFrame{448, 252};

std::int32_t mapAxis(std::int32_t position, std::uint32_t frameExtent, float visibleShare)
{
    const auto half = static_cast<float>(frameExtent / 2);
    const auto margin = static_cast<float>(saturate<std::int32_t>(half - half * visibleShare));
    const std::int64_t inFullFrame = saturate<std::int32_t>(margin + static_cast<float>(position) * visibleShare);
    return static_cast<std::int32_t>(
        std::clamp<std::int64_t>(inFullFrame * QV_AIQ_COORD_MAX / frameExtent, 0, QV_AIQ_COORD_MAX));
}

/// A region that starts before the frame keeps its extent, and a reversed one reaches to the frame's end.
std::int32_t extentInFrame(std::int32_t from, std::int32_t to, std::uint32_t frameExtent)
{
    const std::uint32_t extent = static_cast<std::uint32_t>(to) - static_cast<std::uint32_t>(from);
    const std::int64_t room = std::int64_t{saturate<std::int32_t>(frameExtent)} - std::max(from, 0);
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(room, 0, extent));
}

} // namespace

qv_aiq_frame_kind Stream::frameKind() const
{
    switch (mode()) {
    case StreamMode::Still:
        return QV_AIQ_FRAME_STILL;
    case StreamMode::Video:
        return QV_AIQ_FRAME_VIDEO;
    case StreamMode::Continuous:
        return QV_AIQ_FRAME_CONTINUOUS;
    default:
        return QV_AIQ_FRAME_PREVIEW;
    }
}

bool Stream::IsStreamActive() const
{
    return isRecording() && (mode() == StreamMode::Still || mode() == StreamMode::Video);
}

bool Stream::IsStreamRunning() const
{
    return mode() == (isRecording() ? StreamMode::Preview : StreamMode::Video);
}

bool Stream::allowsFocusRun() const
{
    return mode() == StreamMode::Preview || mode() == StreamMode::Video || mode() == StreamMode::PreviewWithStills;
}

void Stream::SetZoom(std::int32_t step)
{
    visibleShare_ = static_cast<float>(64 - std::clamp(step, 0, 60)) / 64.0f;
}

qv_aiq_point Stream::MapPointToAiq(qv_aiq_point point) const
{
    const ADVCI_SIZE frame = frameSize().area() != 0 ? frameSize() : kAssumedFrame;
    return {mapAxis(point.x, frame.width, visibleShare_), mapAxis(point.y, frame.height, visibleShare_)};
}

qv_aiq_af_window Stream::MapRectToAiq(const qv_aiq_af_window& window) const
{
    const qv_aiq_point first = MapPointToAiq({window.left, window.top});
    const qv_aiq_point last = MapPointToAiq({window.left + window.width, window.top + window.height});
    return {first.x, first.y, last.x - first.x, last.y - first.y};
}

qv_aiq_af_window Stream::clipToFrame(const qv_aiq_rect& region) const
{
    return {std::max(region.left, 0), std::max(region.top, 0),
            extentInFrame(region.left, region.right, frameSize().width),
            extentInFrame(region.top, region.bottom, frameSize().height)};
}

qv_aiq_point centreOf(const qv_aiq_af_window& window)
{
    return {window.left + window.width / 2, window.top + window.height / 2};
}

} // namespace qv::plugin

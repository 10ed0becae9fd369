/*
 * Takes the driver's 3A statistics into the AIQ library and runs the algorithms on them.
 * ReadStatistics fetches and decodes a buffer whose size follows the grid in the stream's record;
 * SetStatistics converts it and hands it over with the latest exposure and white balance results
 * and the faces. Run3A then goes through focus, exposure, white balance, tone and scene, and
 * updates the ISP last. An empty result from the reading side means that there was no usable
 * frame.
 */
#include "plugin/controller/host/frame_loop.h"

#include "common/coordinates.h"
#include "common/numeric.h"
#include "plugin/platform/trace.h"

#include <algorithm>

namespace qv::plugin {
namespace {

/// Every scene that has a detector.
constexpr qv_aiq_scene kSceneMask = 0xBFD;

/// The driver's head has two words for the host's view of the cells.
void noteCellAddresses(std::span<std::uint8_t> buffer, const qv_isp_2_2_raw_statistics& raw)
{
    // Copied as bytes, since the buffer is a plain byte array. The caller does this after a
    // successful decode, which shows that the buffer holds a head.
    std::memcpy(&buffer[offsetof(ADVCI_STATISTICS_BUFFER, cellsAddress)], &raw.cells, sizeof raw.cells);
    std::memcpy(&buffer[offsetof(ADVCI_STATISTICS_BUFFER, cellsEndAddress)], &raw.extra_data, sizeof raw.extra_data);
}

} // namespace

bool FrameLoop::ResizeStatisticsBuffer()
{
    // Cleared before the size is known, so a grid that is too large leaves an empty buffer and not
    // one that fits the old grid.
    buffer_.clear();
    const auto size = statisticsBufferSize(shared_.stream.record.statistics);
    if (!size) {
        traceFailure("3A: the driver's statistics grid is too large");
        return false;
    }
    buffer_.resize(*size);
    // Holds scene detection back until a frame has been seen with the new grid.
    hasSeenFrame_ = false;
    controls_.stabiliser.configure();
    return true;
}

bool FrameLoop::readStatisticsInfo()
{
    ADVCI_STATISTICS_INFO info;
    if (FAILED(shared_.driver.fetch(method::kReadStatisticsInfo, info)))
        return false;
    // The record must be replaced before the resize, which takes the size from it. A failed read
    // leaves both record and buffer as they were.
    shared_.stream.record.statistics = info;
    return ResizeStatisticsBuffer();
}

std::optional<StatisticsFrame> FrameLoop::ReadStatistics()
{
    std::size_t length = 0;
    HRESULT result = shared_.driver.callBytes(method::kReadStatistics, buffer_, &length);
    // The driver has more than the buffer takes, so the grid is read anew and the buffer resized.
    // There is one retry; if that fails as well, the frame is given up.
    if (result == kDriverHasMoreData && readStatisticsInfo())
        result = shared_.driver.callBytes(method::kReadStatistics, buffer_, &length);
    if (FAILED(result))
        return std::nullopt;

    // Just the bytes that the driver wrote are decoded, as the rest of the buffer is not part of
    // this frame.
    const auto frame = decodeStatistics(Bytes(buffer_).first(length), shared_.stream.record.statistics);
    if (frame)
        noteCellAddresses(buffer_, frame->raw);
    else
        traceFailure("3A: dropped %zu bytes of statistics that do not hold their grid", length);
    return frame;
}

std::optional<std::uint32_t> FrameLoop::SetStatistics(bool preFlashOnly)
{
    const auto frame = ReadStatistics();
    if (!frame)
        return std::nullopt;

    qv_aiq_color_grid* colorGrid = nullptr;
    qv_aiq_focus_grid* focusGrid = nullptr;
    if (qv_isp_2_2_statistics_convert(shared_.engines->isp(), &frame->raw, &colorGrid, &focusGrid) != QV_OK) {
        traceFailure("3A: dropped statistics that cannot be converted");
        return std::nullopt;
    }

    const qv_aiq_frame_statistics statistics{.time_us = frame->timeUs,
                                             .ae_output = &controls_.exposure.results().resultForNextFrame(),
                                             .color_grid = colorGrid,
                                             .focus_grid = focusGrid,
                                             .awb_output = controls_.whiteBalance.latest(),
                                             .faces = &faces_};
    // With preFlashOnly, a frame without the pre-flash is kept from the library, but its flash
    // state is still returned. An empty result therefore means a failure, not an unwanted frame.
    const bool isWanted = !preFlashOnly || frame->flashState == QV_AIQ_FLASH_PRE;
    if (isWanted && qv_aiq_statistics_set(shared_.engines->aiq(), &statistics) != QV_OK)
        return std::nullopt;
    return frame->flashState;
}

void FrameLoop::Run3A(AeRun aeRun)
{
    // Null while focus is paused or disabled; it is passed on to scene detection as it is.
    const qv_aiq_af_output* focus = controls_.focus.run();
    controls_.exposure.run(aeRun);
    controls_.whiteBalance.run();
    const qv_aiq_gbce_output* tone = controls_.picture.runToneEnhancement();
    detectScene(focus);
    controls_.picture.updateIsp(tone);
}

void FrameLoop::detectScene(const qv_aiq_af_output* focus)
{
    const qv_aiq_dsd_settings settings{focus, kSceneMask};
    qv_aiq_scene scene = QV_AIQ_SCENE_NONE;
    // The scene goes to the trace and nowhere else, so a failure here does not affect the rest of
    // the pass.
    if (hasSeenFrame_ && qv_aiq_dsd_run(shared_.engines->aiq(), &settings, &scene) == QV_OK)
        traceSample("DSD: scene 0x%X", scene);
}

void FrameLoop::SetFrameKind(qv_aiq_frame_kind kind)
{
    // The four controls are told separately, so a new one that depends on the frame kind has to be
    // added here.
    controls_.exposure.setFrameKind(kind);
    controls_.whiteBalance.setFrameKind(kind);
    controls_.focus.setFrameKind(kind);
    controls_.picture.setFrameKind(kind);
}

void FrameLoop::SetFaces(const qv_face_list& faces)
{
    // A negative count becomes 0, and one above the capacity of faceRecords_ is cut to it, so the
    // copy stays within the array.
    faces_.count = std::clamp<std::int32_t>(faces.count, 0, faceRecords_.size());
    std::copy_n(faces.records, faces_.count, faceRecords_.begin());

    // The faces are converted in place after the copy, so the caller's list keeps its pixels.
    // These must refer to the stream's current frame size, or the faces end up in the wrong place.
    const ADVCI_SIZE frame = shared_.stream.frameSize();
    convertFaces(faces_, pixelCoordFrame(saturate<std::int32_t>(frame.width), saturate<std::int32_t>(frame.height)),
                 kAiqCoordFrame);
}

} // namespace qv::plugin

#include "plugin/face/face_control.h"

#include "plugin/face/portable/face_boxes.h"
#include "plugin/platform/hresult.h"
#include "plugin/platform/trace.h"
#include "plugin/streams/portable/pixels.h"

#include <qv/ipf.h>

#include <algorithm>
#include <cstdlib>

namespace qv::plugin {
namespace {

struct CorrectedImageDeleter {
    void operator()(qv_frame_descr* image) const
    {
        std::free(image->data);
        std::free(image);
    }
};
using CorrectedImage = std::unique_ptr<qv_frame_descr, CorrectedImageDeleter>;

/// A copy of the still with its red eyes corrected, in the same layout; null when the pipe fails.
CorrectedImage runRedEyePipe(const qv_frame_descr& still)
{
    qv_ipf_pipe* pipe = nullptr;
    qv_frame_descr* result = nullptr;
    qv_ipf_pipes_auto_redeye_create(&pipe, &still);
    qv_ipf_pipes_auto_redeye_configure(pipe);
    const qv_status status = qv_ipf_pipes_auto_redeye_execute(pipe, &result);
    qv_ipf_pipes_auto_redeye_destroy(pipe);

    CorrectedImage corrected(result);
    if (status != QV_OK || !corrected || !corrected->data) {
        traceFailure("face: red-eye correction failed with status %d", status);
        corrected.reset();
    }
    return corrected;
}

void writeBack(const qv_frame_descr& corrected, const qv_frame_descr& still)
{
    auto* destination = static_cast<std::uint8_t*>(still.data);
    const auto* source = static_cast<const std::uint8_t*>(corrected.data);
    if (still.layout == QV_FRAME_YUY2)
        ConvertI420ToYuy2(destination, still.stride, source, corrected.stride, still.width, still.height);
    else
        copyRows(destination, still.stride, source, corrected.stride, still.width, still.height * 3 / 2);
}

} // namespace

qv_frame_descr CAdvCIFace::FaceFrame::inPlace(const MediaBufferLock& pixels) const
{
    const std::uint64_t size = geometry.rows() * std::abs(pixels.stride());
    return {.data = pixels.firstRow(),
            .size = static_cast<std::uint32_t>(std::min<std::uint64_t>(size, pixels.bytesFromFirstRow())),
            .width = static_cast<std::int32_t>(geometry.size.width),
            .height = static_cast<std::int32_t>(geometry.size.height),
            .layout = isPacked() ? QV_FRAME_YUY2 : QV_FRAME_NV12,
            .stride = pixels.stride()};
}

qv_frame_descr CAdvCIFace::FaceFrame::as420(const MediaBufferLock& pixels, qv_frame_layout layout)
{
    qv_frame_descr frame = inPlace(pixels);
    if (!isPacked())
        return frame;
    const auto convert = layout == QV_FRAME_I420 ? ConvertYuy2ToI420 : ConvertYuy2ToNv12;
    convert(converted.data(), frame.width, pixels.firstRow(), frame.stride, frame.width, frame.height);
    frame.data = converted.data();
    frame.size = converted.size();
    frame.layout = layout;
    frame.stride = frame.width;
    return frame;
}

HRESULT CAdvCIFace::SetStreamFormat(const GUID& category, IMFMediaType* type)
{
    if (!type)
        return E_POINTER;
    if (category != PINNAME_VIDEO_PREVIEW && category != PINNAME_IMAGE)
        return S_FALSE;

    const ScopedLock lock(lock_);
    FaceFrame& frame = category == PINNAME_IMAGE ? still_ : preview_;
    // The pin has changed its format in any case: its frames must not be read by the old one.
    frame = {};
    FaceFrame next;
    QV_RETURN_IF_FAILED(getFrameGeometry(type, next.geometry));
    if (next.isPacked()) {
        const auto [width, height] = next.geometry.size;
        const std::uint64_t bytes = std::uint64_t{width} * (height + (height + 1) / 2);
        if (bytes > next.converted.max_size())
            return E_OUTOFMEMORY;
        next.converted.resize(static_cast<std::size_t>(bytes));
    }
    frame = std::move(next);
    return S_OK;
}

HRESULT CAdvCIFace::SetRequest(const ADVCI_FACE_PAYLOAD& request)
{
    const ScopedLock lock(lock_);
    if (!session_) {
        if (request.flags == 0)
            return S_OK;
        session_.reset(qv_face_init(nullptr));
        if (!session_)
            return E_OUTOFMEMORY;
    }
    requestFlags_ = request.flags;
    maxFaces_ = std::min(request.maxFaces, ADVCI_FACE_PAYLOAD::kCapacity);
    traceProgress("face: flags 0x%X, at most %u faces", requestFlags_, maxFaces_);

    qv_face_reinit(session_.get());
    qv_face_settings settings{};
    qv_face_get_parameters(session_.get(), &settings);
    settings.max_faces = static_cast<std::int32_t>(maxFaces_);
    // The library applies the settings even when it goes on to miss its smile engine.
    return qv_status_to_hresult(qv_face_set_parameters(session_.get(), &settings));
}

void CAdvCIFace::SetRedEyeCorrection(bool on)
{
    const ScopedLock lock(lock_);
    correctRedEyes_ = on;
}

HRESULT CAdvCIFace::ProcessPreview(IMFSample* sample)
{
    const ScopedLock lock(lock_);
    if (!sample || requestFlags_ == 0 || !preview_.isSupported())
        return S_OK;

    const bool wantsBoxes = requestFlags_ & ADVCI_FACE_PAYLOAD::kDraw;
    ComPtr<IMFMediaBuffer> buffer;
    QV_RETURN_IF_FAILED(sample->GetBufferByIndex(0, &buffer));
    MediaBufferLock pixels(buffer.Get());
    using Access = MediaBufferLock::Access;
    QV_RETURN_IF_FAILED(pixels.Lock(preview_.geometry, wantsBoxes ? Access::ReadWrite : Access::Read));

    const qv_frame_descr frame = preview_.as420(pixels, QV_FRAME_NV12);
    qv_face_detect(session_.get(), &frame);
    const qv_face_list faces{session_->count, session_->records};
    traceSample("face: %d in the preview", faces.count);

    if (requestFlags_ & ADVCI_FACE_PAYLOAD::kSteer3A)
        controller_.SetFaces(faces);
    if (requestFlags_ & ADVCI_FACE_PAYLOAD::kReport)
        SendFaces(faces);
    if (wantsBoxes && !controller_.IsStreamActive())
        DrawFaceBoxes(faces, preview_.inPlace(pixels));
    return S_OK;
}

HRESULT CAdvCIFace::SendFaces(const qv_face_list& faces) const
{
    ADVCI_FACE_PAYLOAD report;
    report.flags = requestFlags_;
    report.maxFaces = maxFaces_;
    report.count = std::clamp<std::int32_t>(faces.count, 0, ADVCI_FACE_PAYLOAD::kCapacity);
    for (int i = 0; i < report.count; ++i) {
        const qv_face_record& face = faces.records[i];
        report.faces[i] = {face.left, face.top, face.right, face.bottom};
    }
    return driver_.push(control::kFace, report);
}

HRESULT CAdvCIFace::ProcessStill(IMFSample* sample)
{
    const ScopedLock lock(lock_);
    const auto [width, height] = still_.geometry.size;
    if (!sample || !correctRedEyes_ || !still_.isSupported() || width % 2 != 0 || height % 2 != 0)
        return S_OK;

    ComPtr<IMFMediaBuffer> buffer;
    QV_RETURN_IF_FAILED(sample->GetBufferByIndex(0, &buffer));
    MediaBufferLock pixels(buffer.Get());
    QV_RETURN_IF_FAILED(pixels.Lock(still_.geometry, MediaBufferLock::Access::ReadWrite));
    // The pipe copies whole rows, with their padding.
    if (!still_.isPacked() && pixels.bytesFromFirstRow() < still_.geometry.rows() * pixels.stride())
        return MF_E_BUFFERTOOSMALL;

    if (const CorrectedImage corrected = runRedEyePipe(still_.as420(pixels, QV_FRAME_I420)))
        writeBack(*corrected, still_.inPlace(pixels));
    return S_OK;
}

} // namespace qv::plugin

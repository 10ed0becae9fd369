/*
 * Builds Media Foundation samples from raw bytes and adds timing, a thumbnail and flash metadata
 * to them. Thumbnails and halved copies both go through reduce, which sizes the output before it
 * lets DownscaleBox fill it. MakeThumbnail then brings the reduced pixels to NV12, whichever of
 * the two supported formats the still has. Failures come back as an HRESULT, except for timing,
 * where a missing value is tolerated.
 */
#include "plugin/streams/samples.h"

#include "plugin/platform/hresult.h"
#include "plugin/platform/media_buffer.h"
#include "plugin/streams/portable/downscale.h"
#include "plugin/streams/portable/pixels.h"

#include <algorithm>

namespace qv::plugin {
namespace {

DownscaleLayout layoutOf(StreamFormat format)
{
    if (format == StreamFormat::Nv12)
        return DownscaleLayout::SemiPlanar420;
    // None makes downscaledSize return zeros, so reduce rejects other formats with E_INVALIDARG.
    return format == StreamFormat::Yuy2 ? DownscaleLayout::Packed422 : DownscaleLayout::None;
}

HRESULT reduce(const StillImage& still, int factorCode, std::vector<std::uint8_t>& pixels, DownscaledSize& size)
{
    DOWNSCALE_DESC frame{.layout = layoutOf(still.format),
                         .factorCode = factorCode,
                         .source = still.firstRow,
                         .width = static_cast<std::int32_t>(still.size.width),
                         .height = static_cast<std::int32_t>(still.size.height),
                         .sourceStride = still.stride};
    // The size is worked out while the destination is still null, because the vector can only be
    // allocated once it is known. This also catches a factor code of 0 and stills too small for a
    // pair of blocks.
    size = downscaledSize(frame);
    if (size.width == 0 || size.height == 0)
        return E_INVALIDARG;
    pixels.resize(static_cast<std::size_t>(size.stride) * size.rows);
    frame.destination = pixels.data();
    return DownscaleBox(frame) ? S_OK : E_INVALIDARG;
}

HRESULT MakeThumbnail(const StillImage& still, std::uint32_t downscaleCode, ComPtr<IMFMediaBuffer>& buffer,
                      ComPtr<IMFMediaType>& type)
{
    std::vector<std::uint8_t> reduced;
    DownscaledSize size;
    // An unknown driver code becomes factor 0 here, which reduce refuses before any buffer is
    // made.
    QV_RETURN_IF_FAILED(reduce(still, thumbnailFactorCode(downscaleCode, still.size.height), reduced, size));

    const FrameSize frameSize{static_cast<std::uint32_t>(size.width), static_cast<std::uint32_t>(size.height)};
    QV_RETURN_IF_FAILED(MFCreate2DMediaBuffer(size.width, size.height, MFVideoFormat_NV12.Data1, FALSE, &buffer));
    MediaBufferLock pixels(buffer.Get());
    QV_RETURN_IF_FAILED(pixels.Lock({StreamFormat::Nv12, frameSize, size.width}, MediaBufferLock::Access::ReadWrite));
    // Reduction keeps the still's format, so YUY2 is converted only now, when there are fewer
    // pixels left. Both branches take the stride from the lock, since the buffer's rows may be
    // longer than size.width.
    if (still.format == StreamFormat::Yuy2)
        ConvertYuy2ToNv12(pixels.firstRow(), pixels.stride(), reduced.data(), size.stride, size.width, size.height);
    else
        copyRows(pixels.firstRow(), pixels.stride(), reduced.data(), size.stride, size.width, size.rows);

    QV_RETURN_IF_FAILED(MFCreateMediaType(&type));
    return describeFrames(type.Get(), MFMediaType_Video, MFVideoFormat_NV12, frameSize);
}

} // namespace

HRESULT CreateSampleFromBytes(std::initializer_list<Bytes> parts, ComPtr<IMFSample>& sample)
{
    // The sum is kept in 64 bits so that it cannot wrap before it is compared with the limit of a
    // DWORD length.
    std::uint64_t total = 0;
    for (const Bytes part : parts)
        total += part.size();
    if (total > MAXDWORD)
        return E_OUTOFMEMORY;

    ComPtr<IMFMediaBuffer> buffer;
    BYTE* next = nullptr;
    QV_RETURN_IF_FAILED(MFCreateMemoryBuffer(static_cast<DWORD>(total), &buffer));
    QV_RETURN_IF_FAILED(buffer->Lock(&next, nullptr, nullptr));
    // std::copy returns the end of what it wrote, so the parts are joined in order without gaps.
    for (const Bytes part : parts)
        next = std::copy(part.begin(), part.end(), next);
    QV_RETURN_IF_FAILED(buffer->Unlock());
    // A new memory buffer has a current length of 0, so without this call readers would find it
    // empty.
    QV_RETURN_IF_FAILED(buffer->SetCurrentLength(static_cast<DWORD>(total)));

    ComPtr<IMFSample> made;
    QV_RETURN_IF_FAILED(MFCreateSample(&made));
    QV_RETURN_IF_FAILED(made->AddBuffer(buffer.Get()));
    // The caller's pointer is replaced only after every step has succeeded; on failure it is left
    // as it was.
    sample = made;
    return S_OK;
}

LONGLONG timeOf(IMFSample* sample)
{
    LONGLONG time = 0;
    // A sample without a time stamp gives 0, the same as one stamped 0.
    return SUCCEEDED(sample->GetSampleTime(&time)) ? time : 0;
}

void copyTiming(IMFSample* source, IMFSample* destination)
{
    // Each value is copied only if the source has it. Otherwise the destination keeps its own.
    if (LONGLONG duration = 0; SUCCEEDED(source->GetSampleDuration(&duration)))
        destination->SetSampleDuration(duration);
    if (LONGLONG time = 0; SUCCEEDED(source->GetSampleTime(&time)))
        destination->SetSampleTime(time);
}

HRESULT AttachPhotoThumbnail(IMFSample* sample, const StillImage& still, std::uint32_t downscaleCode)
{
    ComPtr<IMFMediaBuffer> buffer;
    ComPtr<IMFMediaType> type;
    // Both objects are complete before the sample is touched, so a still that cannot be reduced
    // leaves it unchanged.
    QV_RETURN_IF_FAILED(MakeThumbnail(still, downscaleCode, buffer, type));
    QV_RETURN_IF_FAILED(sample->SetUnknown(MFSampleExtension_PhotoThumbnail, buffer.Get()));
    return sample->SetUnknown(MFSampleExtension_PhotoThumbnailMediaType, type.Get());
}

HRESULT SetPhotoFrameFlash(IMFSample* sample, LONGLONG flashTime)
{
    LONGLONG time = 0;
    ComPtr<IMFAttributes> metadata;
    QV_RETURN_IF_FAILED(sample->GetSampleTime(&time));
    QV_RETURN_IF_FAILED(MFCreateAttributes(&metadata, 1));
    QV_RETURN_IF_FAILED(
        metadata->SetUINT32(MF_CAPTURE_METADATA_PHOTO_FRAME_FLASH, flashTime != 0 && flashTime == time));
    return sample->SetUnknown(MFSampleExtension_CaptureMetadata, metadata.Get());
}

HRESULT ScaledCopy(const StillImage& still, std::vector<std::uint8_t>& halved)
{
    DownscaledSize size;
    // Code 1 means blocks of 2 x 2 in the still's own format. NV12 of 640 x 480 becomes 320 x 240,
    // that is 320 * 360 = 115200 bytes. The size is not handed back, so the caller must derive it.
    return reduce(still, 1, halved, size);
}

} // namespace qv::plugin

// The way of a still through the image pin.
#include "plugin/streams/still_streams.h"

#include "plugin/com/ext_control.h"
#include "plugin/platform/hresult.h"
#include "plugin/platform/trace.h"

namespace qv::plugin {
namespace {

/// Runs a step whose failure does not end the call that it is part of.
template <typename Step>
void attempt(const char* name, Step&& step)
{
    if (const HRESULT result = comGuarded(step); FAILED(result))
        traceFailure("still: %s failed with 0x%08lX", name, result);
}

} // namespace

MFT_INPUT_STREAM_INFO CStillInput::GetStreamInfo() const
{
    constexpr LONGLONG kMaxLatency = 6'666'667; // two thirds of a second
    return streamInfo(stills_.isYuv() ? kCommonFlags | MFT_INPUT_STREAM_PROCESSES_IN_PLACE : kCommonFlags, kMaxLatency);
}

HRESULT CStillInput::ProcessSample(IMFSample* sample)
{
    // Refuses while the output still holds a still, so hold() below never replaces one that has
    // not been collected.
    QV_RETURN_IF_FAILED(checkSample(sample));
    if (CAdvCIFace* face = control_.face())
        attempt("red-eye correction", [&] { return face->ProcessStill(sample); });
    // Comes after the correction, so that the encoder reads the sample as the correction left it,
    // and before EncodeStill(), which takes its picture from the held sample.
    stills_.hold(sample);
    stills_.EncodeStill();
    attempt("dumping", [&] {
        control_.controller().DumpCapture(timeOf(sample), stillCount_++);
        return S_OK;
    });
    return S_OK;
}

// Needs a held sample. At equal sizes `use` gets the locked buffer itself, so its pointer is good
// only during the call. Otherwise the first call halves the still, say from 1280 x 960 to 640 x
// 480, and later calls for the same still reuse scaledCopy_ without locking anything.
template <typename Use>
HRESULT CStillOutput::withStillImage(Use&& use)
{
    if (scaledCopy_.empty()) {
        ComPtr<IMFMediaBuffer> buffer;
        QV_RETURN_IF_FAILED(held_->GetBufferByIndex(0, &buffer));
        MediaBufferLock pixels(buffer.Get());
        QV_RETURN_IF_FAILED(pixels.Lock(source_));
        const StillImage delivered{source_.format, source_.size, pixels.firstRow(), pixels.stride()};
        if (source_.size == size_)
            return use(delivered);
        QV_RETURN_IF_FAILED(ScaledCopy(delivered, scaledCopy_));
    }
    const auto stride = static_cast<LONG>(FrameGeometry{source_.format, size_}.rowBytes());
    return use(StillImage{source_.format, size_, scaledCopy_.data(), stride});
}

void CStillOutput::EncodeStill()
{
    if (format_ != StreamFormat::Jpeg)
        return;
    attempt("encoding", [&] {
        return withStillImage([&](const StillImage& still) {
            const ExifItemsPtr items = control_.controller().CreateExifItems();
            return jpeg_.EncodeJpeg(still, control_.jpegQualityLevel(), items.get());
        });
    });
}

HRESULT CStillOutput::makeOutputSample(ComPtr<IMFSample>& sample)
{
    if (format_ == StreamFormat::Jpeg) {
        QV_RETURN_IF_FAILED(jpeg_.collect(sample));
    } else if (source_.size != size_) {
        // The lambda ignores its argument: as the sizes differ, withStillImage() has filled
        // scaledCopy_ by the time it runs.
        QV_RETURN_IF_FAILED(
            withStillImage([&](const StillImage&) { return CreateSampleFromBytes({scaledCopy_}, sample); }));
    } else {
        sample = held_;
        return S_OK;
    }
    copyTiming(held_.Get(), sample.Get());
    return S_OK;
}

void CStillOutput::attachThumbnail(IMFSample* sample)
{
    attempt("the thumbnail", [&] {
        std::uint32_t code = 0;
        QV_RETURN_IF_FAILED(control_.GetDownscaleCode(code));
        if (code == 0)
            return S_OK;
        // The picture comes from the held still and not from `sample`, which may already be a
        // JPEG.
        return withStillImage([&](const StillImage& still) { return AttachPhotoThumbnail(sample, still, code); });
    });
}

HRESULT CStillOutput::ProcessSample(MFT_OUTPUT_DATA_BUFFER& buffer)
{
    if (!held_)
        return MF_E_TRANSFORM_NEED_MORE_INPUT;

    ComPtr<IMFSample> sample;
    const HRESULT result = comGuarded([&] { return makeOutputSample(sample); });
    if (SUCCEEDED(result)) {
        attachThumbnail(sample.Get());
        attempt("the flash flag",
                [&] { return SetPhotoFrameFlash(sample.Get(), control_.controller().GetStillExposureInfo()); });
        buffer.pSample = sample.Detach();
    } else {
        traceFailure("still: dropped with 0x%08lX", result);
    }
    // Runs after a failure too. A still that stayed held would make checkSample() refuse every
    // later one. It has to come last, since the thumbnail is made from the held still or its
    // scaled copy.
    Flush();
    return result;
}

void CStillOutput::Flush()
{
    COutputStream::Flush();
    jpeg_.discard();
    // withStillImage() takes any copy it finds for one of the held still, so a copy left here
    // would go out in place of the next still.
    scaledCopy_.clear();
}

} // namespace qv::plugin

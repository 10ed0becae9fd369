/*
 * Drives one external encoder through opening, configuring, encoding and collecting, one still at
 * a time. EncodeJpeg opens the encoder for the still's size if needed and starts it; collect or
 * discard then deals with the result. Two flags carry the state between calls: ready_ says that
 * Init has succeeded for the size in settings_, and encoding_ that an output may be waiting.
 */
#include "plugin/streams/jpeg_session.h"

#include "plugin/platform/hresult.h"
#include "plugin/platform/trace.h"
#include "plugin/streams/portable/pixels.h"

namespace qv::plugin {
namespace {

/// By JPEG_QUALITY_LEVEL.
constexpr std::uint16_t kQualities[] = {90, 70, 50};
constexpr int kPolls = 10;
constexpr DWORD kPollIntervalMs = 10;

} // namespace

FrameSize JpegSession::largestFrame() const
{
    JpegEncoderCapabilities capabilities;
    if (encoder_)
        encoder_->GetCapabilities(&capabilities);
    return {capabilities.maxWidth, capabilities.maxHeight};
}

HRESULT JpegSession::InitEncoder(FrameSize size)
{
    if (ready_ && size == FrameSize{settings_.sourceWidth, settings_.sourceHeight})
        return S_OK;
    // A new size needs a close and another Init. If that Init fails, ready_ stays false, so the
    // next call tries again even for the same size.
    close();
    settings_.sourceWidth = settings_.outputWidth = static_cast<std::uint16_t>(size.width);
    settings_.sourceHeight = settings_.outputHeight = static_cast<std::uint16_t>(size.height);
    ready_ = encoder_ && encoder_->Init(&settings_) == 0;
    if (!ready_)
        traceFailure("still: the encoder refuses %u x %u", size.width, size.height);
    return ready_ ? S_OK : E_FAIL;
}

void JpegSession::close()
{
    if (ready_)
        encoder_->Deinit();
    ready_ = encoding_ = false;
}

HRESULT JpegSession::EncodeJpeg(const StillImage& still, std::uint32_t qualityLevel, ExifItems* items)
{
    QV_RETURN_IF_FAILED(InitEncoder(still.size));
    if (qualityLevel < std::size(kQualities))
        settings_.quality = kQualities[qualityLevel];
    if (encoder_->Configure(&settings_) != 0)
        return E_FAIL;

    const auto [width, height] = still.size;
    JpegEncoderInput input{still.firstRow, width * height + width * height / 2, width};
    // The encoder knows no stride, and takes half a chroma row more than a frame of odd height has.
    std::vector<std::uint8_t> packed;
    // For 4 x 3 the input size is 12 + 6 = 18 bytes, while the copy fills 4 rows of 4. The resize
    // has already set the last 2 bytes to zero.
    if (still.stride != static_cast<LONG>(width) || height % 2 != 0) {
        packed.resize(input.size);
        copyRows(packed.data(), width, still.firstRow, still.stride, width, height + height / 2);
        input.image = packed.data();
    }

    // Whether it has worked shows when the result is collected.
    const int answer = encoder_->Encode(&input, items);
    encoding_ = true;
    traceProgress("still: encoding %u x %u at quality %u, answer %d", width, height, settings_.quality, answer);
    return S_OK;
}

std::optional<Bytes> JpegSession::poll()
{
    // encoder_ is not null here: both callers test encoding_ first, which is set only after
    // InitEncoder has succeeded.
    std::uint8_t* data = nullptr;
    std::uint32_t size = 0;
    if (encoder_->GetOutput(&data, &size) != 0)
        return std::nullopt;
    return bytesAt(data, size);
}

HRESULT JpegSession::collect(ComPtr<IMFSample>& sample)
{
    for (int attempt = 0; encoding_ && attempt < kPolls; ++attempt) {
        if (const std::optional<Bytes> jpeg = poll()) {
            // CreateSampleFromBytes copies the JPEG into a buffer of its own, so the encoder's
            // output can be released straight after. An empty output is released too.
            const HRESULT result = jpeg->empty() ? E_POINTER : CreateSampleFromBytes({*jpeg}, sample);
            encoder_->ReleaseOutput();
            encoding_ = false;
            return result;
        }
        Sleep(kPollIntervalMs);
    }
    // After a timeout encoding_ is still true, so that discard knows an output may yet come.
    return E_FAIL;
}

void JpegSession::discard()
{
    if (!encoding_)
        return;
    // The encoder cannot be told to give up, only be closed. The next still opens it again.
    if (poll())
        encoder_->ReleaseOutput();
    else
        close();
    encoding_ = false;
}

} // namespace qv::plugin

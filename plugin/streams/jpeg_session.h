// One still output's use of the external encoder: start an encode, then collect or discard its result.
#pragma once

#include "plugin/platform/jpeg_library.h"
#include "plugin/streams/samples.h"

#include <optional>

namespace qv::plugin {

class JpegSession {
public:
    JpegSession() = default;
    ~JpegSession() { close(); }
    JpegSession(const JpegSession&) = delete;
    JpegSession& operator=(const JpegSession&) = delete;

    /// 0 x 0 without the library.
    FrameSize largestFrame() const;

    /// Readies the encoder for frames of this size, unless it is ready for them.
    HRESULT InitEncoder(FrameSize size);

    /// `still` is NV12 of that size, and is not needed afterwards. An unknown level keeps the last quality.
    HRESULT EncodeJpeg(const StillImage& still, std::uint32_t qualityLevel, ExifItems* items);

    /// Waits about 100 ms at most. E_FAIL when no JPEG comes.
    HRESULT collect(ComPtr<IMFSample>& sample);

    /// Makes sure that the JPEG which was not collected is never taken for that of a later still.
    void discard();

private:
    std::optional<Bytes> poll();
    void close();

    JpegEncoderPtr encoder_ = makeJpegEncoder();
    JpegEncoderSettings settings_;
    bool ready_ = false;
    bool encoding_ = false;
};

} // namespace qv::plugin

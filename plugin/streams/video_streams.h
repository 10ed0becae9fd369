// The streams of the preview, capture and raw pins. Input and output always have the same type.
#pragma once

#include "plugin/streams/stream.h"

namespace qv::plugin {

/// Passes each sample on as the very same object. The frames of device stream 0 are shown to the face control.
class CVideoInput : public CInputStream {
public:
    using CInputStream::CInputStream;

    HRESULT SetType(IMFMediaType* type) override;
    MFT_INPUT_STREAM_INFO GetStreamInfo() const override;
    HRESULT ProcessSample(IMFSample* sample) override;
};

/// Passes on a new sample: the frame's makernote, then the frame as the driver delivered it.
class CRawInput final : public CVideoInput {
public:
    using CVideoInput::CVideoInput;

    HRESULT ProcessSample(IMFSample* sample) override;

private:
    static HRESULT AttachMakernote(IMFSample* frame, FrameSize size, Bytes makernote, ComPtr<IMFSample>& result);
};

class CVideoOutput final : public COutputStream {
public:
    HRESULT GetAvailableType(DWORD index, IMFMediaType** type) override
    {
        return input_->GetAvailableType(index, type);
    }
    HRESULT CheckType(IMFMediaType* type) override { return input_->CheckType(type); }
    /// Sets the input's type too.
    HRESULT SetType(IMFMediaType* type) override;
    MFT_OUTPUT_STREAM_INFO GetStreamInfo() const override { return streamInfo(true); }
    HRESULT ProcessSample(MFT_OUTPUT_DATA_BUFFER& buffer) override;
};

} // namespace qv::plugin

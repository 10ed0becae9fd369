// What all streams share. A transform has one input and one output stream, and calls them under its lock.
//
// The input offers the types of its pin. It passes each sample, or one made from it, to the output, which holds it
// until the pipeline collects it. Meanwhile no other sample is accepted and no type can change.
#pragma once

#include "plugin/platform/media_buffer.h"
#include "plugin/streams/samples.h"

namespace qv::plugin {

class CAdvCIExtControl;
class COutputStream;

/// Where a transform is connected.
struct DevicePin {
    ComPtr<IMFTransform> source;
    UINT32 streamId = 0;
    GUID category{};
};

class CBaseStream {
public:
    CBaseStream() = default;
    virtual ~CBaseStream() = default;
    CBaseStream(const CBaseStream&) = delete;
    CBaseStream& operator=(const CBaseStream&) = delete;

    HRESULT GetCurrentType(IMFMediaType** type) const;
    /// Null while there is none. Adds no reference.
    IMFMediaType* currentType() const { return type_.Get(); }

    virtual HRESULT GetAvailableType(DWORD index, IMFMediaType** type) = 0;
    /// Whether the stream offers such a type. Changes nothing.
    virtual HRESULT CheckType(IMFMediaType* type) = 0;
    /// Null clears the type.
    virtual HRESULT SetType(IMFMediaType* type) = 0;
    virtual void Flush() = 0;

protected:
    static constexpr DWORD kBufferAlignment = 64;

    void SetCurrentType(IMFMediaType* type) { type_ = type; }

private:
    ComPtr<IMFMediaType> type_;
};

class CInputStream : public CBaseStream {
public:
    CInputStream(DevicePin pin, CAdvCIExtControl& control, COutputStream& output);

    HRESULT GetAvailableType(DWORD index, IMFMediaType** type) override;
    HRESULT CheckType(IMFMediaType* type) override;
    void Flush() override {}
    DWORD GetStatus() const;

    virtual MFT_INPUT_STREAM_INFO GetStreamInfo() const = 0;
    virtual HRESULT ProcessSample(IMFSample* sample) = 0;

protected:
    static constexpr DWORD kCommonFlags = MFT_INPUT_STREAM_WHOLE_SAMPLES | MFT_INPUT_STREAM_SINGLE_SAMPLE_PER_BUFFER |
                                          MFT_INPUT_STREAM_HOLDS_BUFFERS | MFT_INPUT_STREAM_OPTIONAL;

    /// Whether a sample can be taken now, and has one buffer that is long enough for a frame of the current type.
    HRESULT checkSample(IMFSample* sample) const;
    MFT_INPUT_STREAM_INFO streamInfo(DWORD flags, LONGLONG maxLatency) const;

    const DevicePin pin_;
    CAdvCIExtControl& control_;
    COutputStream& output_;
};

class COutputStream : public CBaseStream {
public:
    void pairWith(CInputStream& input) { input_ = &input; }

    bool holdsSample() const { return held_; }
    void hold(IMFSample* sample) { held_ = sample; }
    void Flush() override { held_.Reset(); }
    DWORD GetStatus() const { return held_ ? MFT_OUTPUT_STATUS_SAMPLE_READY : 0; }

    virtual MFT_OUTPUT_STREAM_INFO GetStreamInfo() const = 0;
    /// Writes the buffer's sample and nothing else.
    virtual HRESULT ProcessSample(MFT_OUTPUT_DATA_BUFFER& buffer) = 0;

protected:
    MFT_OUTPUT_STREAM_INFO streamInfo(bool fixedSampleSize) const;

    CInputStream* input_ = nullptr;
    ComPtr<IMFSample> held_;
};

} // namespace qv::plugin

/*
 * Gives the concrete streams their common part: answering questions about types, testing incoming
 * samples and describing the streams to the pipeline. An input takes its types from the device
 * transform that it is connected to. Input and output share one piece of state, the sample that
 * the output holds; while there is one, the input reports that it accepts nothing and
 * checkSample() refuses. The current type, set by the derived classes, decides the sizes that are
 * reported and the buffer length that is required.
 */
#include "plugin/streams/stream.h"

#include "plugin/platform/hresult.h"
#include "plugin/platform/trace.h"

namespace qv::plugin {

// CopyTo() adds a reference, which the caller has to release, unlike the pointer from
// currentType().
HRESULT CBaseStream::GetCurrentType(IMFMediaType** type) const
{
    return type_ ? type_.CopyTo(type) : MF_E_TRANSFORM_TYPE_NOT_SET;
}

CInputStream::CInputStream(DevicePin pin, CAdvCIExtControl& control, COutputStream& output)
    : pin_(std::move(pin)), control_(control), output_(output)
{
}

HRESULT CInputStream::GetAvailableType(DWORD index, IMFMediaType** type)
{
    return pin_.source->GetOutputAvailableType(pin_.streamId, index, type);
}

HRESULT CInputStream::CheckType(IMFMediaType* type)
{
    ComPtr<IMFMediaType> offered;
    // Any failure ends the search, not only the end of the list.
    for (DWORD index = 0; SUCCEEDED(GetAvailableType(index, &offered)); ++index) {
        if (typesMatch(offered.Get(), type))
            return S_OK;
    }
    return MF_E_INVALIDMEDIATYPE;
}

DWORD CInputStream::GetStatus() const
{
    return output_.holdsSample() ? 0 : MFT_INPUT_STATUS_ACCEPT_DATA;
}

HRESULT CInputStream::checkSample(IMFSample* sample) const
{
    if (!currentType() || output_.holdsSample())
        return MF_E_NOTACCEPTING;
    DWORD buffers = 0;
    QV_RETURN_IF_FAILED(sample->GetBufferCount(&buffers));
    if (buffers != 1)
        return buffers == 0 ? E_FAIL : MF_E_SAMPLE_HAS_TOO_MANY_BUFFERS;

    // What the type does not state asks nothing of the buffer.
    FrameGeometry geometry{ClassifyMediaType(currentType())};
    getFrameSize(currentType(), geometry.size);
    // The attribute is unsigned but carries a signed stride: 0xFFFFFB00 becomes -1280, for an
    // image stored bottom-up.
    if (UINT32 stride = 0; SUCCEEDED(currentType()->GetUINT32(MF_MT_DEFAULT_STRIDE, &stride)))
        geometry.defaultStride = static_cast<LONG>(stride);

    ComPtr<IMFMediaBuffer> buffer;
    QV_RETURN_IF_FAILED(sample->GetBufferByIndex(0, &buffer));
    const HRESULT result = checkBufferLength(buffer.Get(), geometry);
    if (FAILED(result))
        traceFailure("stream %u: a buffer cannot hold %u x %u", pin_.streamId, geometry.size.width,
                     geometry.size.height);
    return result;
}

MFT_INPUT_STREAM_INFO CInputStream::streamInfo(DWORD flags, LONGLONG maxLatency) const
{
    const DWORD size = sampleSizeOf(currentType());
    return {.hnsMaxLatency = maxLatency,
            .dwFlags = flags,
            .cbSize = size,
            .cbMaxLookahead = size,
            .cbAlignment = kBufferAlignment};
}

MFT_OUTPUT_STREAM_INFO COutputStream::streamInfo(bool fixedSampleSize) const
{
    DWORD flags = MFT_OUTPUT_STREAM_WHOLE_SAMPLES | MFT_OUTPUT_STREAM_SINGLE_SAMPLE_PER_BUFFER |
                  MFT_OUTPUT_STREAM_OPTIONAL | MFT_OUTPUT_STREAM_PROVIDES_SAMPLES;
    // Left out for stills that leave as JPEG, whose length varies from one to the next.
    if (fixedSampleSize)
        flags |= MFT_OUTPUT_STREAM_FIXED_SAMPLE_SIZE;
    return {.dwFlags = flags, .cbSize = sampleSizeOf(currentType()), .cbAlignment = kBufferAlignment};
}

} // namespace qv::plugin

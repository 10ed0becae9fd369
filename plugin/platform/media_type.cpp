#include "plugin/platform/media_type.h"

#include "plugin/platform/hresult.h"
#include "plugin/platform/trace.h"

namespace qv::plugin {
namespace {

constexpr GUID kRawBayerSubtype = makeGuid("{30314742-0000-0010-8000-00AA00389B71}");

struct KnownFormat {
    const GUID& majorType;
    const GUID& subtype;
    StreamFormat format;
    const char* name;
};

const KnownFormat kKnownFormats[] = {
    {MFMediaType_Video, MFVideoFormat_NV12, StreamFormat::Nv12, "NV12"},
    {MFMediaType_Video, MFVideoFormat_YV12, StreamFormat::Yv12, "YV12"},
    {MFMediaType_Video, kRawBayerSubtype, StreamFormat::RawBayer, "BG10"},
    {MFMediaType_Video, MFVideoFormat_YUY2, StreamFormat::Yuy2, "YUY2"},
    {MFMediaType_Image, MFImageFormat_JPEG, StreamFormat::Jpeg, "JPEG image"},
};

const KnownFormat* findFormat(IMFMediaType* type)
{
    GUID majorType{};
    GUID subtype{};
    if (!type || FAILED(type->GetGUID(MF_MT_MAJOR_TYPE, &majorType)) || FAILED(type->GetGUID(MF_MT_SUBTYPE, &subtype)))
        return nullptr;
    for (const KnownFormat& known : kKnownFormats) {
        if (known.majorType == majorType && known.subtype == subtype)
            return &known;
    }
    return nullptr;
}

} // namespace

StreamFormat ClassifyMediaType(IMFMediaType* type)
{
    const KnownFormat* known = findFormat(type);
    return known ? known->format : StreamFormat::Other;
}

HRESULT getFrameSize(IMFMediaType* type, FrameSize& size)
{
    UINT64 packed = 0;
    QV_RETURN_IF_FAILED(type->GetUINT64(MF_MT_FRAME_SIZE, &packed));
    size = {static_cast<std::uint32_t>(packed >> 32), static_cast<std::uint32_t>(packed)};
    return S_OK;
}

HRESULT describeFrames(IMFMediaType* type, const GUID& majorType, const GUID& subtype, FrameSize size)
{
    QV_RETURN_IF_FAILED(type->SetGUID(MF_MT_MAJOR_TYPE, majorType));
    QV_RETURN_IF_FAILED(type->SetGUID(MF_MT_SUBTYPE, subtype));
    return MFSetAttributeSize(type, MF_MT_FRAME_SIZE, size.width, size.height);
}

HRESULT GetDefaultStride(IMFMediaType* type, LONG* stride)
{
    if (UINT32 stated = 0; SUCCEEDED(type->GetUINT32(MF_MT_DEFAULT_STRIDE, &stated))) {
        *stride = static_cast<LONG>(stated);
        return S_OK;
    }
    GUID subtype{};
    FrameSize size;
    LONG derived = 0;
    QV_RETURN_IF_FAILED(type->GetGUID(MF_MT_SUBTYPE, &subtype));
    QV_RETURN_IF_FAILED(getFrameSize(type, size));
    QV_RETURN_IF_FAILED(MFGetStrideForBitmapInfoHeader(subtype.Data1, size.width, &derived));
    QV_RETURN_IF_FAILED(type->SetUINT32(MF_MT_DEFAULT_STRIDE, static_cast<UINT32>(derived)));
    *stride = derived;
    return S_OK;
}

bool typesMatch(IMFMediaType* type, IMFMediaType* other)
{
    constexpr DWORD kNeeded =
        MF_MEDIATYPE_EQUAL_MAJOR_TYPES | MF_MEDIATYPE_EQUAL_FORMAT_TYPES | MF_MEDIATYPE_EQUAL_FORMAT_DATA;
    DWORD equal = 0;
    const HRESULT result = type->IsEqual(other, &equal);
    return result == S_OK || (result == S_FALSE && (equal & kNeeded) == kNeeded);
}

DWORD sampleSizeOf(IMFMediaType* type)
{
    UINT32 size = 0;
    return type && SUCCEEDED(type->GetUINT32(MF_MT_SAMPLE_SIZE, &size)) ? size : 0;
}

void traceMediaType(const char* occasion, IMFMediaType* type)
{
    FrameSize size;
    if (type)
        getFrameSize(type, size);
    const KnownFormat* known = findFormat(type);
    traceProgress("%s: %u x %u, %s", occasion, size.width, size.height, known ? known->name : "other");
}

} // namespace qv::plugin

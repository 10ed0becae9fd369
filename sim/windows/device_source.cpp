#include "sim/windows/device_source.h"

namespace sim {

int Format::rowBytes() const
{
    return subtype == MFVideoFormat_YUY2 || subtype == kRawBayerFormat ? 2 * width : width;
}

int Format::rows() const
{
    return subtype == MFVideoFormat_NV12 || subtype == MFVideoFormat_YV12 ? height * 3 / 2 : height;
}

ComPtr<IMFMediaType> makeVideoType(const Format& format)
{
    ComPtr<IMFMediaType> type;
    check(MFCreateMediaType(&type), "MFCreateMediaType");
    type->SetGUID(MF_MT_MAJOR_TYPE, MFMediaType_Video);
    type->SetGUID(MF_MT_SUBTYPE, format.subtype);
    MFSetAttributeSize(type.Get(), MF_MT_FRAME_SIZE, format.width, format.height);
    type->SetUINT32(MF_MT_SAMPLE_SIZE, (format.stride ? std::abs(format.stride) : format.rowBytes()) * format.rows());
    if (format.stride)
        type->SetUINT32(MF_MT_DEFAULT_STRIDE, format.stride);
    return type;
}

Format formatOf(IMFMediaType* type)
{
    GUID subtype{};
    UINT32 width = 0;
    UINT32 height = 0;
    check(type->GetGUID(MF_MT_SUBTYPE, &subtype), "reading the subtype");
    check(MFGetAttributeSize(type, MF_MT_FRAME_SIZE, &width, &height), "reading the frame size");
    return {subtype, static_cast<int>(width), static_cast<int>(height)};
}

DeviceSource::DeviceSource(IKsControl* driver, std::vector<Pin> pins) : DriverFront(driver), pins_(std::move(pins))
{
    check(MFCreateAttributes(&attributes_, 2), "MFCreateAttributes");
}

void DeviceSource::connect(IMFTransform* transform, DWORD streamId)
{
    ComPtr<IMFAttributes> stream;
    check(MFCreateAttributes(&stream, 3), "MFCreateAttributes");
    stream->SetGUID(guid(L"{2939E7B8-A62E-4579-B674-D4073DFABBBA}"), pins_.at(streamId).category);
    stream->SetUINT32(guid(L"{11BD5120-D124-446B-88E6-17060257FFF9}"), streamId);
    stream->SetUnknown(guid(L"{37F9375C-E664-4EA4-AAE4-CB6D1DACA1F4}"), identity());

    ComPtr<IMFAttributes> input;
    check(transform->GetInputStreamAttributes(0, &input), "GetInputStreamAttributes");
    input->SetUINT32(MFT_CONNECTED_TO_HW_STREAM, TRUE);
    input->SetUnknown(MFT_CONNECTED_STREAM_ATTRIBUTE, stream.Get());
}

UINT32 DeviceSource::controlUsers() const
{
    UINT32 users = 0;
    attributes_->GetUINT32(guid(L"{9817BBBD-6C50-480F-893B-645900549EC2}"), &users);
    return users;
}

STDMETHODIMP DeviceSource::GetOutputAvailableType(DWORD streamId, DWORD index, IMFMediaType** type)
{
    if (streamId >= pins_.size())
        return MF_E_INVALIDSTREAMNUMBER;
    if (index >= pins_[streamId].formats.size())
        return MF_E_NO_MORE_TYPES;
    return makeVideoType(pins_[streamId].formats[index]).CopyTo(type);
}

KsProxy::~KsProxy()
{
    // The handler uses this object to its end, and may take and drop references on the way.
    AddRef();
    handler_.Reset();
}

HRESULT KsProxy::aggregate(IClassFactory* handlerClass)
{
    return handlerClass->CreateInstance(identity(), IID_PPV_ARGS(handler_.ReleaseAndGetAddressOf()));
}

HRESULT KsProxy::aggregate(REFCLSID handlerClass)
{
    return CoCreateInstance(handlerClass, identity(), CLSCTX_INPROC_SERVER,
                            IID_PPV_ARGS(handler_.ReleaseAndGetAddressOf()));
}

STDMETHODIMP KsProxy::QueryInterface(REFIID iid, void** object)
{
    const HRESULT own = DriverFront::QueryInterface(iid, object);
    return FAILED(own) && handler_ ? handler_->QueryInterface(iid, object) : own;
}

} // namespace sim

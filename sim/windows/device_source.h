// The two ways in which Windows presents a camera's driver to the plug-in.
#pragma once

#include "sim/windows/com.h"

#include <vector>

namespace sim {

inline const GUID kPreviewPin = guid(L"{FB6C4282-0353-11D1-905F-0000C0CC16BA}");
inline const GUID kCapturePin = guid(L"{FB6C4281-0353-11D1-905F-0000C0CC16BA}");
inline const GUID kImagePin = guid(L"{38A0CD98-D49B-4CE8-B48A-344667A17830}");
inline const GUID kRawPin = guid(L"{2172F3C4-205A-4A61-9C5B-2AFF7C842EFA}");

/// "BG10": two bytes a pixel.
inline const GUID kRawBayerFormat = guid(L"{30314742-0000-0010-8000-00AA00389B71}");

struct Format {
    GUID subtype;
    int width;
    int height;
    int stride = 0; ///< the type's default stride; 0 states none

    int rowBytes() const;
    int rows() const;
    bool operator==(const Format&) const = default;
};

ComPtr<IMFMediaType> makeVideoType(const Format& format);

/// Subtype and size of a type, without its stride.
Format formatOf(IMFMediaType* type);

struct Pin {
    GUID category;
    std::vector<Format> formats;
};

/// Base of the objects that pass their IKsControl on to the driver.
template <typename... Others>
class DriverFront : public Unknown<Others..., IKsControl> {
public:
    explicit DriverFront(IKsControl* driver) : driver_(driver) {}

    STDMETHODIMP KsProperty(PKSPROPERTY head, ULONG headSize, void* data, ULONG size, ULONG* returned) override
    {
        return driver_->KsProperty(head, headSize, data, size, returned);
    }

    STDMETHODIMP KsMethod(PKSMETHOD head, ULONG headSize, void* data, ULONG size, ULONG* returned) override
    {
        return driver_->KsMethod(head, headSize, data, size, returned);
    }

    STDMETHODIMP KsEvent(PKSEVENT head, ULONG headSize, void* data, ULONG size, ULONG* returned) override
    {
        return driver_->KsEvent(head, headSize, data, size, returned);
    }

private:
    ComPtr<IKsControl> driver_;
};

/// Media Foundation's device source: one output stream for each pin, numbered from 0.
class DeviceSource : public DriverFront<IMFTransform> {
public:
    DeviceSource(IKsControl* driver, std::vector<Pin> pins);

    /// Writes the attributes that tie a device transform to a pin.
    void connect(IMFTransform* transform, DWORD streamId);

    /// The number of transforms that share the plug-in's control object, as they have noted it here.
    UINT32 controlUsers() const;
    IMFAttributes* attributes() const { return attributes_.Get(); }

    STDMETHODIMP GetAttributes(IMFAttributes** attributes) override { return attributes_.CopyTo(attributes); }
    STDMETHODIMP GetOutputAvailableType(DWORD streamId, DWORD index, IMFMediaType** type) override;

    STDMETHODIMP GetStreamLimits(DWORD*, DWORD*, DWORD*, DWORD*) override { return E_NOTIMPL; }
    STDMETHODIMP GetStreamCount(DWORD*, DWORD*) override { return E_NOTIMPL; }
    STDMETHODIMP GetStreamIDs(DWORD, DWORD*, DWORD, DWORD*) override { return E_NOTIMPL; }
    STDMETHODIMP GetInputStreamInfo(DWORD, MFT_INPUT_STREAM_INFO*) override { return E_NOTIMPL; }
    STDMETHODIMP GetOutputStreamInfo(DWORD, MFT_OUTPUT_STREAM_INFO*) override { return E_NOTIMPL; }
    STDMETHODIMP GetInputStreamAttributes(DWORD, IMFAttributes**) override { return E_NOTIMPL; }
    STDMETHODIMP GetOutputStreamAttributes(DWORD, IMFAttributes**) override { return E_NOTIMPL; }
    STDMETHODIMP DeleteInputStream(DWORD) override { return E_NOTIMPL; }
    STDMETHODIMP AddInputStreams(DWORD, DWORD*) override { return E_NOTIMPL; }
    STDMETHODIMP GetInputAvailableType(DWORD, DWORD, IMFMediaType**) override { return E_NOTIMPL; }
    STDMETHODIMP SetInputType(DWORD, IMFMediaType*, DWORD) override { return E_NOTIMPL; }
    STDMETHODIMP SetOutputType(DWORD, IMFMediaType*, DWORD) override { return E_NOTIMPL; }
    STDMETHODIMP GetInputCurrentType(DWORD, IMFMediaType**) override { return E_NOTIMPL; }
    STDMETHODIMP GetOutputCurrentType(DWORD, IMFMediaType**) override { return E_NOTIMPL; }
    STDMETHODIMP GetInputStatus(DWORD, DWORD*) override { return E_NOTIMPL; }
    STDMETHODIMP GetOutputStatus(DWORD*) override { return E_NOTIMPL; }
    STDMETHODIMP SetOutputBounds(LONGLONG, LONGLONG) override { return E_NOTIMPL; }
    STDMETHODIMP ProcessEvent(DWORD, IMFMediaEvent*) override { return E_NOTIMPL; }
    STDMETHODIMP ProcessMessage(MFT_MESSAGE_TYPE, ULONG_PTR) override { return E_NOTIMPL; }
    STDMETHODIMP ProcessInput(DWORD, IMFSample*, DWORD) override { return E_NOTIMPL; }
    STDMETHODIMP ProcessOutput(DWORD, DWORD, MFT_OUTPUT_DATA_BUFFER*, DWORD*) override { return E_NOTIMPL; }

private:
    std::vector<Pin> pins_;
    ComPtr<IMFAttributes> attributes_;
};

/// The Kernel Streaming proxy, which aggregates an interface handler and offers that handler's interfaces as its own.
class KsProxy : public DriverFront<> {
public:
    using DriverFront::DriverFront;
    ~KsProxy() override;

    HRESULT aggregate(IClassFactory* handlerClass);
    /// As Windows does it: the class must be registered.
    HRESULT aggregate(REFCLSID handlerClass);
    STDMETHODIMP QueryInterface(REFIID iid, void** object) override;

private:
    ComPtr<IUnknown> handler_;
};

} // namespace sim

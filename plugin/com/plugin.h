// The device transform that the capture pipeline loads on each pin of the camera.
//
// It holds no imaging logic. It checks arguments and hands each call, under its lock, to the pin's input or output
// stream. The first request for a media type sets it up: it makes the streams and joins the camera's control object.
#pragma once

#include "plugin/com/ext_control.h"
#include "plugin/streams/stream.h"

#include <inspectable.h>

namespace qv::plugin {

inline constexpr GUID PIN_CATEGORY_ADVCI_RAW = makeGuid("{2172F3C4-205A-4A61-9C5B-2AFF7C842EFA}");

class CPlugin final : public ComObject<IAdvCIExtension, IMFTransform, IInspectable, IMFRealTimeClientEx> {
public:
    /// It cannot be aggregated.
    static HRESULT Create(IUnknown* outer, ControllerFactory makeCameraController, ComPtr<IUnknown>& inner);

    // IAdvCIExtension
    STDMETHODIMP GetExtControl(IAdvCIExtControl** control) override;

    // IMFTransform
    STDMETHODIMP GetStreamLimits(DWORD* minInputs, DWORD* maxInputs, DWORD* minOutputs, DWORD* maxOutputs) override;
    STDMETHODIMP GetStreamCount(DWORD* inputs, DWORD* outputs) override;
    STDMETHODIMP GetStreamIDs(DWORD inputCapacity, DWORD* inputIds, DWORD outputCapacity, DWORD* outputIds) override;
    STDMETHODIMP GetInputStreamInfo(DWORD streamId, MFT_INPUT_STREAM_INFO* info) override;
    STDMETHODIMP GetOutputStreamInfo(DWORD streamId, MFT_OUTPUT_STREAM_INFO* info) override;
    STDMETHODIMP GetAttributes(IMFAttributes** attributes) override;
    STDMETHODIMP GetInputStreamAttributes(DWORD streamId, IMFAttributes** attributes) override;
    STDMETHODIMP GetOutputStreamAttributes(DWORD, IMFAttributes**) override { return E_NOTIMPL; }
    STDMETHODIMP DeleteInputStream(DWORD) override { return E_NOTIMPL; }
    STDMETHODIMP AddInputStreams(DWORD, DWORD*) override { return E_NOTIMPL; }
    STDMETHODIMP GetInputAvailableType(DWORD streamId, DWORD index, IMFMediaType** type) override;
    STDMETHODIMP GetOutputAvailableType(DWORD streamId, DWORD index, IMFMediaType** type) override;
    STDMETHODIMP SetInputType(DWORD streamId, IMFMediaType* type, DWORD flags) override;
    STDMETHODIMP SetOutputType(DWORD streamId, IMFMediaType* type, DWORD flags) override;
    STDMETHODIMP GetInputCurrentType(DWORD streamId, IMFMediaType** type) override;
    STDMETHODIMP GetOutputCurrentType(DWORD streamId, IMFMediaType** type) override;
    STDMETHODIMP GetInputStatus(DWORD streamId, DWORD* flags) override;
    STDMETHODIMP GetOutputStatus(DWORD* flags) override;
    STDMETHODIMP SetOutputBounds(LONGLONG, LONGLONG) override { return E_NOTIMPL; }
    STDMETHODIMP ProcessEvent(DWORD, IMFMediaEvent*) override { return E_NOTIMPL; }
    STDMETHODIMP ProcessMessage(MFT_MESSAGE_TYPE message, ULONG_PTR parameter) override;
    STDMETHODIMP ProcessInput(DWORD streamId, IMFSample* sample, DWORD flags) override;
    STDMETHODIMP ProcessOutput(DWORD flags, DWORD count, MFT_OUTPUT_DATA_BUFFER* buffers, DWORD* status) override;

    // IInspectable
    STDMETHODIMP GetIids(ULONG* count, IID** iids) override;
    STDMETHODIMP GetRuntimeClassName(HSTRING* name) override;
    STDMETHODIMP GetTrustLevel(TrustLevel* level) override;

    // IMFRealTimeClientEx
    STDMETHODIMP RegisterThreadsEx(DWORD*, LPCWSTR, LONG) override { return E_NOTIMPL; }
    STDMETHODIMP UnregisterThreads() override { return E_NOTIMPL; }
    STDMETHODIMP SetWorkQueueEx(DWORD workQueue, LONG basePriority) override;

private:
    explicit CPlugin(ControllerFactory makeCameraController) : makeController_(makeCameraController) {}
    ~CPlugin() override;

    IUnknown* findInterface(REFIID iid) override;

    HRESULT SetupStreams();
    HRESULT makeStreams(const DevicePin& pin);
    void reportFormat(IMFMediaType* outputType);

    // In control_sharing.cpp.
    HRESULT AttachControl(IMFTransform& deviceSource);
    HRESULT createSharedControl(IMFTransform& deviceSource, IMFAttributes& store);
    void DetachControl();

    /// Runs the body of a COM method under the transform lock, once the stream identifier has passed.
    template <typename Body>
    HRESULT locked(DWORD streamId, Body&& body);
    /// The same for a body that needs the streams.
    template <typename Body>
    HRESULT whenSetUp(DWORD streamId, Body&& body);

    const ControllerFactory makeController_;
    std::atomic<DWORD> workQueue_{0xFFFFFFFF};
    std::atomic<LONG> basePriority_{-1};

    CriticalSection lock_;
    ComPtr<IMFAttributes> attributes_;
    ComPtr<IMFAttributes> inputAttributes_;  ///< the device source writes into these how the pin is connected
    ComPtr<IMFAttributes> deviceAttributes_; ///< the device source's own, where the control is shared
    ComPtr<CAdvCIExtControl> control_;
    GUID category_{};
    std::unique_ptr<CInputStream> input_; ///< both streams are there, or neither
    std::unique_ptr<COutputStream> output_;
};

} // namespace qv::plugin

/*
 * Presents one camera pin as a synchronous Media Foundation transform with one input and one
 * output stream. The device source first writes the pin's connection into the input attributes;
 * the first request for an available type then reads it, joins the shared control and makes the
 * two streams. After that, types and samples go to those streams under the transform lock, and an
 * accepted output type leads to a format report to the driver. Calls that need the streams fail
 * until this set-up has happened.
 */
#include "plugin/com/plugin.h"

#include "plugin/platform/hresult.h"
#include "plugin/platform/trace.h"
#include "plugin/streams/still_streams.h"
#include "plugin/streams/video_streams.h"

namespace qv::plugin {
namespace {

/// The identifier of the one input and of the one output stream.
constexpr DWORD kStreamId = 0;

// The result is assigned only when complete, so after a failure the caller's pointer is still null
// and the next call tries again. The 4 is just an initial capacity.
HRESULT makeHardwareAttributes(ComPtr<IMFAttributes>& attributes)
{
    ComPtr<IMFAttributes> store;
    QV_RETURN_IF_FAILED(MFCreateAttributes(&store, 4));
    QV_RETURN_IF_FAILED(store->SetString(MFT_ENUM_HARDWARE_URL_Attribute, L"ZarvelCameraDriverMFT"));
    attributes = store;
    return S_OK;
}

/// Reads from the transform's input attributes to which pin the device source has connected it.
HRESULT findPin(IMFAttributes* inputAttributes, DevicePin& pin)
{
    // The store is made by GetInputStreamAttributes, so set-up cannot succeed before the device
    // source has called that and filled it in.
    if (!inputAttributes)
        return E_FAIL;
    UINT32 connected = 0;
    QV_RETURN_IF_FAILED(inputAttributes->GetUINT32(MFT_CONNECTED_TO_HW_STREAM, &connected));
    if (connected != TRUE)
        return E_FAIL;

    ComPtr<IMFAttributes> stream;
    QV_RETURN_IF_FAILED(
        inputAttributes->GetUnknown(MFT_CONNECTED_STREAM_ATTRIBUTE, IID_PPV_ARGS(stream.GetAddressOf())));
    QV_RETURN_IF_FAILED(stream->GetGUID(MF_DEVICESTREAM_STREAM_CATEGORY, &pin.category));
    QV_RETURN_IF_FAILED(stream->GetUINT32(MF_DEVICESTREAM_STREAM_ID, &pin.streamId));
    return stream->GetUnknown(MF_DEVICESTREAM_EXTENSION_PLUGIN_CONNECTION_POINT,
                              IID_PPV_ARGS(pin.source.GetAddressOf()));
}

/// `stream` is null before set-up.
HRESULT negotiateType(CBaseStream* stream, IMFMediaType* type, DWORD flags)
{
    // Any flag bit other than the test flag is refused.
    if (flags & ~MFT_SET_TYPE_TEST_ONLY)
        return E_INVALIDARG;
    if (!stream)
        return E_UNEXPECTED;
    // A null type, which in Media Foundation clears the current one, skips the check and goes to
    // SetType. With the test flag it gives S_OK and changes nothing.
    if (type)
        QV_RETURN_IF_FAILED(stream->CheckType(type));
    return flags & MFT_SET_TYPE_TEST_ONLY ? S_OK : stream->SetType(type);
}

} // namespace

template <typename Body>
HRESULT CPlugin::locked(DWORD streamId, Body&& body)
{
    if (streamId != kStreamId)
        return MF_E_INVALIDSTREAMNUMBER;
    const ScopedLock lock(lock_);
    return comGuarded(body);
}

// Testing the input alone is enough, because both streams exist or neither does.
template <typename Body>
HRESULT CPlugin::whenSetUp(DWORD streamId, Body&& body)
{
    return locked(streamId, [&] { return input_ ? body() : MF_E_TRANSFORM_TYPE_NOT_SET; });
}

// ---- Life ----

HRESULT CPlugin::Create(IUnknown* outer, ControllerFactory makeCameraController, ComPtr<IUnknown>& inner)
{
    if (outer)
        return CLASS_E_NOAGGREGATION;
    inner = adopt((new CPlugin(makeCameraController))->innerUnknown());
    return S_OK;
}

CPlugin::~CPlugin()
{
    // The streams were handed the control by reference, so they go before it is detached.
    input_.reset();
    output_.reset();
    DetachControl();
}

// COM requires the same pointer each time IUnknown is asked for, but each of the four interfaces
// brings an IUnknown base. Answering as IAdvCIExtension settles on one of them.
IUnknown* CPlugin::findInterface(REFIID iid)
{
    return ComObject::findInterface(iid == __uuidof(IUnknown) ? __uuidof(IAdvCIExtension) : iid);
}

// Must run under the transform lock. Once the streams exist it does nothing, and after a failure
// the next type request tries again.
HRESULT CPlugin::SetupStreams()
{
    if (input_)
        return S_OK;
    DevicePin pin;
    HRESULT result = findPin(inputAttributes_.Get(), pin);
    // A control attached by an earlier attempt is kept. If the pin's category was unknown then,
    // the retry repeats only findPin and makeStreams.
    if (SUCCEEDED(result) && !control_)
        result = AttachControl(*pin.source.Get());
    if (SUCCEEDED(result))
        result = makeStreams(pin);

    if (FAILED(result))
        traceFailure("transform: set-up failed with 0x%08lX", result);
    else
        traceProgress("transform: set up on device stream %u", pin.streamId);
    return result;
}

HRESULT CPlugin::makeStreams(const DevicePin& pin)
{
    CAdvCIExtControl& control = *control_.Get();
    // The output is made first because the input's constructor takes it. Moving the pointer into
    // the member later does not move the object, so the input's reference stays good. If a
    // constructor throws, both members are still null.
    std::unique_ptr<COutputStream> output;
    if (pin.category == PINNAME_VIDEO_PREVIEW || pin.category == PINNAME_VIDEO_CAPTURE) {
        output = std::make_unique<CVideoOutput>();
        input_ = std::make_unique<CVideoInput>(pin, control, *output);
    } else if (pin.category == PINNAME_IMAGE) {
        // Kept under its own type at first, since the still input needs more than the base class;
        // only then does it become the general output.
        auto stills = std::make_unique<CStillOutput>(control);
        input_ = std::make_unique<CStillInput>(pin, control, *stills);
        output = std::move(stills);
    } else if (pin.category == PIN_CATEGORY_ADVCI_RAW) {
        output = std::make_unique<CVideoOutput>();
        input_ = std::make_unique<CRawInput>(pin, control, *output);
    } else {
        return E_FAIL;
    }
    output_ = std::move(output);
    output_->pairWith(*input_);
    // reportFormat depends on this to tell the image pin from the others.
    category_ = pin.category;
    return S_OK;
}

// ---- What the transform is ----

STDMETHODIMP CPlugin::GetExtControl(IAdvCIExtControl** control)
{
    if (!control)
        return E_POINTER;
    *control = nullptr;
    const ScopedLock lock(lock_);
    // There is no control until set-up has attached one. QueryInterface gives the caller a
    // reference of its own.
    return control_ ? control_->QueryInterface(IID_PPV_ARGS(control)) : E_UNEXPECTED;
}

STDMETHODIMP CPlugin::GetStreamLimits(DWORD* minInputs, DWORD* maxInputs, DWORD* minOutputs, DWORD* maxOutputs)
{
    if (!minInputs || !maxInputs || !minOutputs || !maxOutputs)
        return E_POINTER;
    *minInputs = *maxInputs = *minOutputs = *maxOutputs = 1;
    return S_OK;
}

STDMETHODIMP CPlugin::GetStreamCount(DWORD* inputs, DWORD* outputs)
{
    if (!inputs || !outputs)
        return E_POINTER;
    *inputs = *outputs = 1;
    return S_OK;
}

STDMETHODIMP CPlugin::GetStreamIDs(DWORD inputCapacity, DWORD* inputIds, DWORD outputCapacity, DWORD* outputIds)
{
    if (!inputIds || !outputIds)
        return E_POINTER;
    // One entry in each array is enough; further entries are left untouched.
    if (inputCapacity == 0 || outputCapacity == 0)
        return MF_E_BUFFERTOOSMALL;
    inputIds[0] = outputIds[0] = kStreamId;
    return S_OK;
}

STDMETHODIMP CPlugin::GetInputStreamInfo(DWORD streamId, MFT_INPUT_STREAM_INFO* info)
{
    if (!info)
        return E_POINTER;
    return whenSetUp(streamId, [&] {
        *info = input_->GetStreamInfo();
        return S_OK;
    });
}

STDMETHODIMP CPlugin::GetOutputStreamInfo(DWORD streamId, MFT_OUTPUT_STREAM_INFO* info)
{
    if (!info)
        return E_POINTER;
    return whenSetUp(streamId, [&] {
        *info = output_->GetStreamInfo();
        return S_OK;
    });
}

STDMETHODIMP CPlugin::GetAttributes(IMFAttributes** attributes)
{
    if (!attributes)
        return E_POINTER;
    const ScopedLock lock(lock_);
    // Built on the first request and cached only when complete, so a half-filled store is never
    // handed out. FALSE for MF_TRANSFORM_ASYNC announces that the caller drives the transform
    // through ProcessInput and ProcessOutput, not through events.
    if (!attributes_) {
        ComPtr<IMFAttributes> store;
        QV_RETURN_IF_FAILED(makeHardwareAttributes(store));
        QV_RETURN_IF_FAILED(store->SetUINT32(MF_TRANSFORM_ASYNC, FALSE));
        attributes_ = store;
    }
    return attributes_.CopyTo(attributes);
}

STDMETHODIMP CPlugin::GetInputStreamAttributes(DWORD streamId, IMFAttributes** attributes)
{
    if (!attributes)
        return E_POINTER;
    return locked(streamId, [&] {
        // Every caller gets the same store. That matters because findPin later reads what the
        // device source has written into it.
        if (!inputAttributes_)
            QV_RETURN_IF_FAILED(makeHardwareAttributes(inputAttributes_));
        return inputAttributes_.CopyTo(attributes);
    });
}

STDMETHODIMP CPlugin::GetIids(ULONG* count, IID** iids)
{
    if (!count || !iids)
        return E_POINTER;
    *count = 0;
    *iids = nullptr;
    return S_OK;
}

STDMETHODIMP CPlugin::GetRuntimeClassName(HSTRING* name)
{
    if (!name)
        return E_POINTER;
    *name = nullptr;
    return S_OK;
}

STDMETHODIMP CPlugin::GetTrustLevel(TrustLevel* level)
{
    if (!level)
        return E_POINTER;
    *level = BaseTrust;
    return S_OK;
}

// Only stores the values. Both are atomic, so the transform lock is not needed.
STDMETHODIMP CPlugin::SetWorkQueueEx(DWORD workQueue, LONG basePriority)
{
    workQueue_ = workQueue;
    basePriority_ = basePriority;
    return S_OK;
}

// ---- Media types ----

STDMETHODIMP CPlugin::GetInputAvailableType(DWORD streamId, DWORD index, IMFMediaType** type)
{
    if (!type)
        return E_INVALIDARG;
    // Uses locked and not whenSetUp, which would refuse the very call that is meant to create the
    // streams.
    return locked(streamId, [&] {
        QV_RETURN_IF_FAILED(SetupStreams());
        return input_->GetAvailableType(index, type);
    });
}

STDMETHODIMP CPlugin::GetOutputAvailableType(DWORD streamId, DWORD index, IMFMediaType** type)
{
    if (!type)
        return E_INVALIDARG;
    return locked(streamId, [&] {
        QV_RETURN_IF_FAILED(SetupStreams());
        return output_->GetAvailableType(index, type);
    });
}

STDMETHODIMP CPlugin::SetInputType(DWORD streamId, IMFMediaType* type, DWORD flags)
{
    // This does not set the streams up: before the first request for an available type it fails
    // with E_UNEXPECTED.
    return locked(streamId, [&] { return negotiateType(input_.get(), type, flags); });
}

STDMETHODIMP CPlugin::SetOutputType(DWORD streamId, IMFMediaType* type, DWORD flags)
{
    traceMediaType("transform: output type offered", type);
    return locked(streamId, [&] {
        const HRESULT result = negotiateType(output_.get(), type, flags);
        // Only a type that has really taken effect is reported, not a test or a cleared type. The
        // report takes the control lock inside the transform lock, which is the required order.
        // Its outcome does not alter the result.
        if (SUCCEEDED(result) && type && !(flags & MFT_SET_TYPE_TEST_ONLY))
            reportFormat(type);
        return result;
    });
}

/// The driver must know what it is to deliver. On the image pin that need not be what leaves the transform.
void CPlugin::reportFormat(IMFMediaType* outputType)
{
    // The image pin reports the input's type, so that must be set before the output's or the
    // driver hears nothing. On the raw pin ConfigureStream refuses the category, and that result
    // is dropped.
    IMFMediaType* delivered = category_ == PINNAME_IMAGE ? input_->currentType() : outputType;
    if (delivered)
        control_->ConfigureStream(category_, delivered);
}

STDMETHODIMP CPlugin::GetInputCurrentType(DWORD streamId, IMFMediaType** type)
{
    if (!type)
        return E_POINTER;
    return whenSetUp(streamId, [&] {
        traceMediaType("transform: input type", input_->currentType());
        return input_->GetCurrentType(type);
    });
}

STDMETHODIMP CPlugin::GetOutputCurrentType(DWORD streamId, IMFMediaType** type)
{
    if (!type)
        return E_POINTER;
    return whenSetUp(streamId, [&] { return output_->GetCurrentType(type); });
}

// ---- Samples ----

STDMETHODIMP CPlugin::GetInputStatus(DWORD streamId, DWORD* flags)
{
    if (!flags)
        return E_POINTER;
    return whenSetUp(streamId, [&] {
        *flags = input_->GetStatus();
        return S_OK;
    });
}

STDMETHODIMP CPlugin::GetOutputStatus(DWORD* flags)
{
    if (!flags)
        return E_POINTER;
    // The call carries no stream identifier, so the fixed one is passed to get through the check.
    return whenSetUp(kStreamId, [&] {
        *flags = output_->GetStatus();
        return S_OK;
    });
}

STDMETHODIMP CPlugin::ProcessMessage(MFT_MESSAGE_TYPE message, ULONG_PTR)
{
    return locked(kStreamId, [&] {
        // Before set-up there is nothing to flush and the message still succeeds. Testing the
        // input covers the output too.
        if (message == MFT_MESSAGE_COMMAND_FLUSH && input_) {
            output_->Flush();
            input_->Flush();
        }
        // Refusing the Direct3D manager tells the pipeline that the transform does not use one.
        // Every other message is accepted.
        return message == MFT_MESSAGE_SET_D3D_MANAGER ? E_NOTIMPL : S_OK;
    });
}

STDMETHODIMP CPlugin::ProcessInput(DWORD streamId, IMFSample* sample, DWORD flags)
{
    if (!sample)
        return E_POINTER;
    // A wrong stream identifier takes precedence over bad flags: stream 1 with flags 1 passes here
    // and gets MF_E_INVALIDSTREAMNUMBER from locked, while stream 0 with flags 1 gets
    // E_INVALIDARG.
    if (streamId == kStreamId && flags != 0)
        return E_INVALIDARG;
    return whenSetUp(streamId, [&] {
        // Media Foundation counts time in units of 100 ns, so a sample at 333,667 is traced as 33
        // ms.
        constexpr LONGLONG kTicksPerMs = 10'000;
        traceSample("transform: sample at %lld ms", timeOf(sample) / kTicksPerMs);
        return input_->ProcessSample(sample);
    });
}

STDMETHODIMP CPlugin::ProcessOutput(DWORD flags, DWORD count, MFT_OUTPUT_DATA_BUFFER* buffers, DWORD* status)
{
    if (flags != 0)
        return E_INVALIDARG;
    if (!buffers || !status)
        return E_POINTER;
    // There is one output stream, so exactly one buffer entry must come in. It goes to the output
    // stream, whose result is returned as it is.
    if (count != 1)
        return E_INVALIDARG;
    return whenSetUp(kStreamId, [&] { return output_->ProcessSample(*buffers); });
}

} // namespace qv::plugin

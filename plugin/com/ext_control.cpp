/*
 * Carries an application's camera settings and the formats of the pins to the driver, partly as
 * properties on the driver channel and partly through the 3A controller. Create asks the driver
 * for its camera type, which chooses the controller and decides whether there is a face control,
 * and hands the object out once all of that has worked. The COM methods check their arguments
 * first and then mostly run under the control lock. Calls that come back from the controller do
 * without that lock, because it ranks before the 3A lock.
 */
#include "plugin/com/ext_control.h"

#include "plugin/platform/hresult.h"
#include "plugin/platform/trace.h"

namespace qv::plugin {
namespace {

/// Answered by a control alone, so that one can be told from any other object. It is not an interface of its own.
constexpr GUID kControlIdentity = makeGuid("{6E0B7C52-3F1D-4B8A-9A47-51C2D08E93F6}");

// Sent whole by SetFeature. GetFeature passes the size of `on` alone, 4 of the 8 bytes, with its
// request.
struct StabilizationSwitch {
    std::uint32_t on = 0;
    std::uint32_t reserved = 0;
};
QV_PIN_SIZE(StabilizationSwitch, 8);

/// A driver that does not answer runs its 3A on the host.
CameraType askCameraType(const DriverChannel& driver)
{
    // The braces zero the answer, so `type` is 0 wherever the driver writes nothing. The offset of
    // `rest` is 8, which covers `reserved` and `type`.
    struct Answer {
        std::uint32_t reserved;
        CameraType type;
        std::uint32_t rest[4];
    } answer{};
    static_assert(sizeof answer == 24);
    driver.get(property::kCameraConfig, answer, offsetof(Answer, rest));
    return answer.type;
}

bool isSet(const FrameSize& size)
{
    return size.width != 0 && size.height != 0;
}

// Cross-multiplying avoids the rounding of a division: for 1920x1080 and 1280x720 both products
// are 1,382,400. A size of 0x0 would match every shape, so recordFormat asks isSet about the
// stored sizes first.
bool haveSameShape(const FrameSize& a, const FrameSize& b)
{
    return a.height * b.width == a.width * b.height;
}

/// A preview belongs to the stream whose shape it has.
void recordFormat(ADVCI_STREAM_CONFIG& streams, const GUID& category, const ADVCI_STREAM_FORMAT& format)
{
    using CaptureMode = ADVCI_STREAM_CONFIG::CaptureMode;
    if (category == PINNAME_VIDEO_CAPTURE) {
        streams.capture = format;
        streams.mode = CaptureMode::Video;
    } else if (category == PINNAME_IMAGE) {
        streams.still = format;
        streams.mode = CaptureMode::Still;
    } else {
        streams.preview = format;
        // Until both sizes are known the mode stays as it was. With capture at 1920x1080 and
        // stills at 2592x1944, a 640x480 preview fails the first comparison (921,600 against
        // 691,200) and passes the second (1,244,160 twice), which gives Still. Video wins if both
        // match, and a preview that matches neither changes nothing.
        if (!isSet(streams.capture.size) || !isSet(streams.still.size))
            return;
        if (haveSameShape(format.size, streams.capture.size))
            streams.mode = CaptureMode::Video;
        else if (haveSameShape(format.size, streams.still.size))
            streams.mode = CaptureMode::Still;
    }
}

} // namespace

// The lock outlives the guarded body, so it is still held while comGuarded deals with a failure.
template <typename Body>
HRESULT CAdvCIExtControl::locked(Body&& body)
{
    const ScopedLock lock(lock_);
    return comGuarded(body);
}

HRESULT CAdvCIExtControl::Create(IKsControl* driver, IUnknown* outer, ControllerFactory makeCameraController,
                                 ComPtr<IUnknown>& inner)
{
    if (!driver)
        return E_POINTER;
    return comGuarded([&] {
        auto* control = new CAdvCIExtControl(*driver, outer);
        // The owner holds the new object while the camera is opened. An early return releases it
        // and leaves `inner` as it was.
        const ComPtr<IUnknown> owner = adopt(control->innerUnknown());
        QV_RETURN_IF_FAILED(control->openCamera(makeCameraController));
        inner = owner;
        return S_OK;
    });
}

// The counted reference is declared before the channel, the controller and the face control, so it
// is destroyed after them and the driver outlasts their use of it.
CAdvCIExtControl::CAdvCIExtControl(IKsControl& driver, IUnknown* outer)
    : ComObject(outer), driverReference_(outer ? nullptr : &driver), driver_(driver),
      hostKind_(outer ? HostKind::KsProxy : HostKind::Transform)
{
}

CAdvCIExtControl::~CAdvCIExtControl()
{
    // The handlers of the driver's requests use the face control, which goes first.
    if (controller_)
        controller_->StopCallbacks();
}

// The type must be known first, since it selects the controller. The face control is built on the
// controller but before Init, so that a face request arriving from then on finds it.
HRESULT CAdvCIExtControl::openCamera(ControllerFactory makeCameraController)
{
    cameraType_ = askCameraType(driver_);
    controller_ = makeCameraController(cameraType_, driver_, *this, *controllingUnknown());
    if (!controller_) {
        traceFailure("control: no controller for camera type %u", static_cast<unsigned>(cameraType_));
        return E_OUTOFMEMORY;
    }
    if (cameraType_ == CameraType::Host3A)
        face_.emplace(driver_, *controller_);
    return controller_->Init();
}

// Another object does not know the identifier and leaves the pointer null. The downcast is right
// because findInterface answers this identifier with the control itself. The reference taken here
// ends on return, so the caller must keep `inner` alive.
CAdvCIExtControl* CAdvCIExtControl::fromInner(IUnknown* inner)
{
    ComPtr<IAdvCIExtControl> control;
    inner->QueryInterface(kControlIdentity, reinterpret_cast<void**>(control.GetAddressOf()));
    return static_cast<CAdvCIExtControl*>(control.Get());
}

// The control's own interfaces win over the controller's, which appear as if they were the
// control's. The controller is null until openCamera has made it.
IUnknown* CAdvCIExtControl::findInterface(REFIID iid)
{
    if (iid == kControlIdentity)
        return this;
    IUnknown* own = ComObject::findInterface(iid);
    return own || !controller_ ? own : controller_->findInterface(iid);
}

// Only a Host3A camera has callbacks to start; for others this step counts as a success. The
// driver is told the host kind even if the start failed, and the caller still gets the result of
// the start.
HRESULT CAdvCIExtControl::Start3A(DWORD workQueue, LONG priority)
{
    const HRESULT result = cameraType_ == CameraType::Host3A ? controller_->StartCallbacks(workQueue, priority) : S_OK;
    SendHostKind();
    return result;
}

void CAdvCIExtControl::SendHostKind()
{
    const ScopedLock lock(lock_);
    driver_.set(property::kHostKind, hostKind_);
}

HRESULT CAdvCIExtControl::ConfigureStream(const GUID& category, IMFMediaType* type)
{
    // The raw pin's category ends here too, so its format is never sent.
    if (category != PINNAME_VIDEO_PREVIEW && category != PINNAME_VIDEO_CAPTURE && category != PINNAME_IMAGE)
        return E_FAIL;
    // A type without a subtype leaves the GUID zero. `type` itself must not be null.
    ADVCI_STREAM_FORMAT format;
    getFrameSize(type, format.size);
    if (GUID subtype; SUCCEEDED(type->GetGUID(MF_MT_SUBTYPE, &subtype)))
        format.subtype = subtype;

    // The driver learns the format even when there is no memory for the faces.
    if (face_)
        comGuarded([&] { return face_->SetStreamFormat(category, type); });
    if (cameraType_ != CameraType::CameraIsp)
        controller_->SetStillMediaType(category, type);

    // The lock covers storing and sending together, so pins that share this control cannot send
    // their records out of order. The driver receives all three formats each time, not just the
    // one that changed.
    const ScopedLock lock(lock_);
    recordFormat(streams_, category, format);
    return driver_.set(property::kStreamConfig, streams_);
}

HRESULT CAdvCIExtControl::GetDownscaleCode(std::uint32_t& code) const
{
    return driver_.get(property::kDownscale, code);
}

// Any value but 0 switches it on. Without a face control there is nothing to correct with, and the
// call fails.
HRESULT CAdvCIExtControl::SetRedEyeCorrection(std::uint32_t on)
{
    if (!face_)
        return E_FAIL;
    face_->SetRedEyeCorrection(on != 0);
    return S_OK;
}

// A request is dropped when the camera has no face control.
void CAdvCIExtControl::forwardFaceRequest(const ADVCI_FACE_PAYLOAD& request)
{
    if (face_)
        face_->SetRequest(request);
}

// Only a Host3A camera can be asked. `mode` is written on success alone, so the caller's value
// survives a failure.
STDMETHODIMP CAdvCIExtControl::GetSceneMode(ADVCI_SCENE_MODE* mode)
{
    if (!mode)
        return E_POINTER;
    if (cameraType_ != CameraType::Host3A)
        return E_NOTIMPL;
    return locked([&] {
        std::uint32_t scene = 0;
        QV_RETURN_IF_FAILED(controller_->GetSceneMode(scene));
        *mode = static_cast<ADVCI_SCENE_MODE>(scene);
        return S_OK;
    });
}

// The mode goes to the controller unchecked and for every camera type, unlike in GetSceneMode.
STDMETHODIMP CAdvCIExtControl::SetSceneMode(ADVCI_SCENE_MODE mode)
{
    return locked([&] { return controller_->SetSceneMode(mode); });
}

STDMETHODIMP CAdvCIExtControl::SetColorFX(ADVCI_COLOR_EFFECT effect)
{
    return locked([&] { return controller_->SelectColorEffect(effect); });
}

STDMETHODIMP CAdvCIExtControl::GetColorFX(ADVCI_COLOR_EFFECT* effect)
{
    if (!effect)
        return E_POINTER;
    return locked([&] {
        std::uint32_t selected = 0;
        QV_RETURN_IF_FAILED(controller_->GetColorEffect(selected));
        *effect = static_cast<ADVCI_COLOR_EFFECT>(selected);
        return S_OK;
    });
}

STDMETHODIMP CAdvCIExtControl::SetFeature(ADVCI_FEATURE_ID feature, BOOL enable)
{
    if (feature != FID_VIDEO_STABLIZATION)
        return E_NOTIMPL;
    // The comparison turns any BOOL into 0 or 1, so -1 is sent as 1.
    return locked([&] { return driver_.set(property::kStabilization, StabilizationSwitch{enable != FALSE}); });
}

STDMETHODIMP CAdvCIExtControl::GetFeature(ADVCI_FEATURE_ID feature, BOOL* enabled)
{
    if (!enabled)
        return E_POINTER;
    *enabled = FALSE;
    if (feature != FID_VIDEO_STABLIZATION)
        return E_NOTIMPL;
    return locked([&] {
        // `on` starts at 0, so a read that writes nothing reports FALSE beside its error.
        StabilizationSwitch answer;
        const HRESULT result = driver_.get(property::kStabilization, answer, sizeof answer.on);
        *enabled = answer.on != 0;
        return result;
    });
}

STDMETHODIMP CAdvCIExtControl::SetJpegQuality(JPEG_QUALITY_LEVEL level)
{
    // As an unsigned number a negative level becomes huge, -1 being 4,294,967,295, so one
    // comparison rejects both ends of the range.
    const auto wanted = static_cast<std::uint32_t>(level);
    if (wanted > JPEG_NORMAL)
        return E_INVALIDARG;
    return locked([&] {
        // A level equal to the stored one is not pushed. The stored one starts as JPEG_SUPER_FINE,
        // so choosing that first sends nothing.
        if (wanted != jpegQuality_)
            driver_.push(control::kJpegQuality, wanted);
        jpegQuality_ = wanted;
        return S_OK;
    });
}

// Gives the last level stored, without asking the driver. The value is atomic, so no lock is
// needed.
STDMETHODIMP CAdvCIExtControl::GetJpegQuality(JPEG_QUALITY_LEVEL* level)
{
    if (!level)
        return E_POINTER;
    *level = static_cast<JPEG_QUALITY_LEVEL>(jpegQualityLevel());
    return S_OK;
}

STDMETHODIMP CAdvCIExtControl::SetMuteMode(BOOL enable)
{
    return locked([&] {
        return driver_.setStandard(control::kPrivacy, {enable != FALSE, ADVCI_CONTROL_PAYLOAD::kManual});
    });
}

// A failed read reports FALSE along with the error. A successful one passes the driver's value on
// as it is, so compare it with FALSE, not with TRUE.
STDMETHODIMP CAdvCIExtControl::GetMuteMode(BOOL* enabled)
{
    if (!enabled)
        return E_POINTER;
    return locked([&] {
        ADVCI_CONTROL_PAYLOAD privacy;
        const HRESULT result = driver_.getStandard(control::kPrivacy, privacy);
        *enabled = SUCCEEDED(result) ? privacy.value : FALSE;
        return result;
    });
}

} // namespace qv::plugin

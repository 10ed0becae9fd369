// The control object: one for each camera, shared by the transforms on its pins or owned by a CKSPlugin.
//
// It owns the 3A controller and the face control, offers the camera's settings to applications, and tells the driver
// the formats of the pins. Its lock is taken after a transform's lock and before the 3A lock.
#pragma once

#include "plugin/controller/controller.h"
#include "plugin/face/face_control.h"
#include "plugin/platform/com_object.h"
#include "plugin/platform/critical_section.h"

#include <camera_plugin.h>

#include <atomic>
#include <memory>
#include <optional>

namespace qv::plugin {

/// makeController, or whatever a test puts in its place.
using ControllerFactory = decltype(&makeController);

struct ADVCI_STREAM_FORMAT {
    FrameSize size;
    GUID subtype{};
};
QV_PIN_SIZE(ADVCI_STREAM_FORMAT, 24);

struct ADVCI_STREAM_CONFIG {
    enum class CaptureMode : std::uint32_t { Still = 0, Video = 1 };

    CaptureMode mode = CaptureMode::Still;
    ADVCI_STREAM_FORMAT preview;
    ADVCI_STREAM_FORMAT capture;
    ADVCI_STREAM_FORMAT still;
};
QV_PIN_SIZE(ADVCI_STREAM_CONFIG, 76);
QV_PIN_OFFSET(ADVCI_STREAM_CONFIG, still, 52);

enum class HostKind : std::uint32_t { Transform = 0, KsProxy = 1 };

class CAdvCIExtControl final : public ComObject<IAdvCIExtControl>, private ControlOwner {
public:
    /// `inner` receives the control's own IUnknown, which owns it. With an `outer` object the driver is not counted:
    /// it is that object's own interface, and would keep it alive for ever.
    static HRESULT Create(IKsControl* driver, IUnknown* outer, ControllerFactory makeCameraController,
                          ComPtr<IUnknown>& inner);

    /// The control behind an IUnknown that Create gave; null for any other object. Adds no reference.
    static CAdvCIExtControl* fromInner(IUnknown* inner);

    HRESULT Start3A(DWORD workQueue, LONG priority);
    HRESULT ConfigureStream(const GUID& category, IMFMediaType* type);
    /// By how much the driver wants thumbnails reduced; 0 for no thumbnails.
    HRESULT GetDownscaleCode(std::uint32_t& code) const;
    HRESULT SetRedEyeCorrection(std::uint32_t on) override;

    /// A JPEG_QUALITY_LEVEL, unless the driver has sent something else.
    std::uint32_t jpegQualityLevel() const { return jpegQuality_; }
    CameraController& controller() const { return *controller_; }
    /// Null for a camera whose own ISP runs 3A.
    CAdvCIFace* face() { return face_ ? &*face_ : nullptr; }

    STDMETHODIMP GetSceneMode(ADVCI_SCENE_MODE* mode) override;
    STDMETHODIMP SetSceneMode(ADVCI_SCENE_MODE mode) override;
    STDMETHODIMP SetColorFX(ADVCI_COLOR_EFFECT effect) override;
    STDMETHODIMP GetColorFX(ADVCI_COLOR_EFFECT* effect) override;
    STDMETHODIMP SetFeature(ADVCI_FEATURE_ID feature, BOOL enable) override;
    STDMETHODIMP GetFeature(ADVCI_FEATURE_ID feature, BOOL* enabled) override;
    STDMETHODIMP SetJpegQuality(JPEG_QUALITY_LEVEL level) override;
    STDMETHODIMP GetJpegQuality(JPEG_QUALITY_LEVEL* level) override;
    STDMETHODIMP SetBurstCapture(BOOL) override { return E_NOTIMPL; }
    STDMETHODIMP GetBurstCapture(BOOL*) override { return E_NOTIMPL; }
    STDMETHODIMP SetBurstLength(ULONG) override { return E_NOTIMPL; }
    STDMETHODIMP GetBurstLength(ULONG*) override { return E_NOTIMPL; }
    STDMETHODIMP SetMuteMode(BOOL enable) override;
    STDMETHODIMP GetMuteMode(BOOL* enabled) override;

private:
    CAdvCIExtControl(IKsControl& driver, IUnknown* outer);
    ~CAdvCIExtControl() override;

    IUnknown* findInterface(REFIID iid) override;
    HRESULT openCamera(ControllerFactory makeCameraController);
    void SendHostKind();

    void storeJpegQuality(std::uint32_t level) override { jpegQuality_ = level; }
    void forwardFaceRequest(const ADVCI_FACE_PAYLOAD& request) override;

    /// Runs the body of a COM method under the control lock.
    template <typename Body>
    HRESULT locked(Body&& body);

    ComPtr<IKsControl> driverReference_;
    DriverChannel driver_;
    HostKind hostKind_;
    CameraType cameraType_ = CameraType::Host3A;
    /// Atomic, because the controller writes it under the 3A lock, where the control lock cannot be taken.
    std::atomic<std::uint32_t> jpegQuality_{JPEG_SUPER_FINE};

    CriticalSection lock_;
    ADVCI_STREAM_CONFIG streams_;
    std::unique_ptr<CameraController> controller_;
    std::optional<CAdvCIFace> face_;
};

} // namespace qv::plugin

// The controller of a camera whose 3A runs on the host. It owns the parts, and routes the driver's three events and the
// control object's calls to them.
//
// The events' handlers run one at a time on a work queue, and take the 3A lock for each record. Only the HDR capture
// and the calls back to the owner run without it.
#pragma once

#include "plugin/controller/controller.h"
#include "plugin/controller/driver_events.h"
#include "plugin/controller/host/capture_sequence.h"
#include "plugin/controller/host/tuning_control.h"
#include "plugin/hdr/hdr_capture.h"

namespace qv::plugin {

class CAdvCI3A final : public CameraController {
public:
    CAdvCI3A(DriverChannel driver, ControlOwner& owner, IUnknown& identity);
    ~CAdvCI3A() override;

    HRESULT Init() override;
    HRESULT StartCallbacks(DWORD workQueue, LONG priority) override;
    void StopCallbacks() override;
    IUnknown* findInterface(REFIID iid) override;

    HRESULT GetSceneMode(std::uint32_t& scene) override;
    HRESULT SetSceneMode(std::uint32_t scene) override;
    HRESULT GetColorEffect(std::uint32_t& effect) override;
    HRESULT SelectColorEffect(std::uint32_t effect) override;

    void SetStillMediaType(const GUID& category, IMFMediaType* type) override;
    void onVideoFrame() override;
    void SetFaces(const qv_face_list& faces) override;
    bool IsStreamActive() override;

    void DumpCapture(std::int64_t sampleTime, std::uint32_t stillCount) override;
    bool IsNotDefaultSensor() override { return !tuning_.sensor().isDefault; }
    ExifItemsPtr CreateExifItems() override;
    std::int64_t GetStillExposureInfo() override;
    std::vector<std::uint8_t> PrepareRawMakernote(std::uint32_t width, std::uint32_t height) override;

private:
    // host_controller.cpp
    void OnStatisticsEvent();
    void onTimeout(Timer timer);
    void onEnginesStarted();
    void SyncSettings();
    void ApplySettings(const ADVCI_SETTINGS_RECORD& record);
    /// Null for a scene that is refused, which still clears the adjustments.
    const ScenePreset* enterScene(Scene scene);
    HRESULT ApplyScenePreset(Scene scene);

    // requests.cpp
    void OnControlRequestEvent();
    void dispatch(const ADVCI_REQUEST& request);
    void OnVideoProcAmpRequest(std::uint32_t id, const ADVCI_CONTROL_PAYLOAD& request);
    void OnCameraControlRequest(std::uint32_t id, const ADVCI_CONTROL_PAYLOAD& request);
    void onExtendedRequest(std::uint32_t id, const ADVCI_EXT_PAYLOAD& request);
    void onPrivateRequest(const ADVCI_REQUEST& request);
    void OnFaceRequest(const ADVCI_FACE_PAYLOAD& request);
    void OnHdrSettingsRequest(const ADVCI_HDR_SETTINGS& settings);

    // notifications.cpp
    void OnNotificationEvent();
    /// False for an unknown kind.
    bool dispatch(const ADVCI_NOTIFICATION& notification);
    void OnStreamConfig(const ADVCI_STREAM_RECORD& record);
    void leaveStreamFor(const ADVCI_STREAM_RECORD& next);
    void runFirstPass();
    void OnStreamStop();
    void OnAeTriggerNotification(bool starts);
    void OnCaptureNotification(bool starts);

    ControlOwner& owner_;
    SharedState shared_;
    Controls controls_{shared_};
    FrameLoop loop_{shared_, controls_};
    CaptureSequence capture_{shared_, controls_, loop_};
    TuningControl tuning_;
    ExifWriter exif_;
    CAdvCIHDR hdr_{shared_.driver};

    Scene scene_ = Scene::Auto;
    bool paused_ = true; ///< until a stream is configured

    DriverEvents events_{shared_.driver};
    /// Set once, by the first StartCallbacks, before the control is shared with any pin, and kept until destruction:
    /// the pins' threads read it without a lock.
    ComPtr<C3AWorkQueueAsyncCallback> eventCallback_;
};

} // namespace qv::plugin

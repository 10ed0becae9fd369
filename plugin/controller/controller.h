// A camera's 3A controller, as the control object, the streams and the face control see it.
//
// There are two kinds: CAdvCI3A runs 3A on the host, and CAdvCI3AEISP only forwards settings to a camera whose own ISP
// runs it. Every operation takes the controller's 3A lock itself.
#pragma once

#include "plugin/controller/interfaces.h"
#include "plugin/driver/channel.h"
#include "plugin/platform/jpeg_library.h"

#include <qv/frame.h>

#include <memory>
#include <vector>

namespace qv::plugin {

/// What a controller needs of the control object that owns it. The driver's requests arrive here on the work queue.
class ControlOwner {
public:
    /// Called with the 3A lock held, so it must take no lock. The level is the driver's, unchecked.
    virtual void storeJpegQuality(std::uint32_t level) = 0;
    /// These two are called without the 3A lock.
    virtual void forwardFaceRequest(const ADVCI_FACE_PAYLOAD& request) = 0;
    virtual HRESULT SetRedEyeCorrection(std::uint32_t on) = 0;

protected:
    ~ControlOwner() = default;
};

class CameraController {
public:
    virtual ~CameraController() = default;

    /// Learns the camera from its driver. After a failure the controller is only good for deleting.
    virtual HRESULT Init() = 0;
    /// Starts to answer the driver's events and time-outs. A queue of -1 means the multithreaded queue.
    virtual HRESULT StartCallbacks(DWORD workQueue, LONG priority) = 0;
    /// Waits for a running handler; none runs afterwards. Call it without any lock, before deleting what the owner's
    /// operations use. The destructor does the same.
    virtual void StopCallbacks() = 0;

    /// One of the five control interfaces, without a new reference; null for any other identifier.
    virtual IUnknown* findInterface(REFIID iid) = 0;

    /// Scenes are ADVCI_SCENE_MODE values and effects ADVCI_COLOR_EFFECT values; setters check them.
    virtual HRESULT GetSceneMode(std::uint32_t& scene) = 0;
    virtual HRESULT SetSceneMode(std::uint32_t scene) = 0;
    virtual HRESULT GetColorEffect(std::uint32_t& effect) = 0;
    virtual HRESULT SelectColorEffect(std::uint32_t effect) = 0;

    /// Learns the frame that an HDR capture will take, from the image pin's type. Other pins are ignored.
    virtual void SetStillMediaType(const GUID& category, IMFMediaType* type) = 0;

    /// A frame went through a transform's video or raw pin. It gives the driver's events a chance to be watched again
    /// when the platform refused both their waits and the timer that retries them; otherwise it is a check alone, and
    /// takes no lock.
    virtual void onVideoFrame() = 0;
    /// Faces of a preview frame, in its pixels. They count only while the driver asks for face priority.
    virtual void SetFaces(const qv_face_list& faces) = 0;
    /// Whether a still or a recording is being taken.
    virtual bool IsStreamActive() = 0;

    /// Writes the dumps that a tuning tool has switched on.
    virtual void DumpCapture(std::int64_t sampleTime, std::uint32_t stillCount) = 0;
    virtual bool IsNotDefaultSensor() = 0;
    /// The items of a still taken now. Null when the encoder library gives no set.
    virtual ExifItemsPtr CreateExifItems() = 0;
    /// The time stamp of the frame taken with the flash; 0 when there is none.
    virtual std::int64_t GetStillExposureInfo() = 0;
    /// A copy of the makernote that goes in front of a raw frame. It is empty when the camera has none.
    virtual std::vector<std::uint8_t> PrepareRawMakernote(std::uint32_t width, std::uint32_t height) = 0;
};

enum class CameraType : std::uint32_t { Host3A = 0, CameraIsp = 1 };

/// Null for an unknown type. `identity` answers the IUnknown methods of the five interfaces. Neither it, the owner nor
/// the driver is counted: all outlive the controller.
std::unique_ptr<CameraController> makeController(CameraType type, DriverChannel driver, ControlOwner& owner,
                                                 IUnknown& identity);

} // namespace qv::plugin

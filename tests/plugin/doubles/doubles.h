// Scripted neighbours for the transform and the control object: driver, controller, face library and red-eye pipe.
#pragma once

#include "plugin/controller/controller.h"
#include "sim/windows/host.h"

#include <qv/face.h>

#include <string>

namespace doubles {

using sim::ComPtr;
using sim::FrameBytes;
using Words = std::vector<std::uint32_t>;

/// Answers a few properties, and keeps what is sent to it as 32-bit words.
class Driver : public sim::Unknown<IKsControl> {
public:
    STDMETHODIMP KsProperty(PKSPROPERTY head, ULONG headSize, void* data, ULONG size, ULONG* returned) override;
    STDMETHODIMP KsMethod(PKSMETHOD head, ULONG headSize, void* data, ULONG size, ULONG* returned) override;
    STDMETHODIMP KsEvent(PKSEVENT, ULONG, void*, ULONG, ULONG*) override { return E_NOTIMPL; }

    std::uint32_t cameraType = 0;
    std::uint32_t downscaleCode = 0;
    Words hostKind, streamConfig, stabilization, privacy;
    std::vector<Words> completions;
};

/// What the neighbours answer, and what they have seen.
struct Script {
    HRESULT initResult = S_OK;
    HRESULT startResult = S_OK;
    bool streamActive = false;
    bool notDefaultSensor = false;
    std::int64_t flashTime = 0;
    FrameBytes makernote;
    std::vector<qv_face_record> faces;
    bool redEyeFails = false;

    std::vector<std::string> events; ///< of the controller's and the face session's lives, in order
    qv::plugin::ControlOwner* owner = nullptr;
    int steeringFaces = -1;
    int videoFrames = 0; ///< that the controller was told of
    int maxFaces = -1;
    FrameBytes analysedLuma;
    std::vector<std::uint32_t> dumpNumbers;
};
extern Script script;

/// The red-eye pipe here inverts every luma sample.
/// The controller takes scenes up to 10, answers IAdvCIAEControl, and notes 1/100 s at ISO 200 in a still's items.
std::unique_ptr<qv::plugin::CameraController> makeController(qv::plugin::CameraType type, qv::plugin::DriverChannel,
                                                             qv::plugin::ControlOwner& owner, IUnknown& identity);

ComPtr<IMFTransform> makeTransform();

/// A camera with a fresh script.
struct Camera {
    explicit Camera(std::vector<sim::Pin> pins);

    sim::PinHost open(DWORD streamId) const { return {makeTransform(), *source.Get(), streamId}; }

    sim::Platform platform;
    ComPtr<Driver> driver = sim::make<Driver>();
    ComPtr<sim::DeviceSource> source;
};

/// Shapes, gradients and fine texture in gentle colours, without padding.
FrameBytes makePicture(const sim::Format& format, int seed = 0);
FrameBytes lumaOf(const FrameBytes& frame, const sim::Format& format);

/// In dB. Throws when the JPEG cannot be read or has another size.
double lumaPsnr(const FrameBytes& jpeg, const FrameBytes& frame, const sim::Format& format);

/// The largest difference between an NV12 thumbnail and the means of the frame's blocks.
double thumbnailError(const sim::Thumbnail& thumbnail, const FrameBytes& frame, const sim::Format& format, int edge);

} // namespace doubles

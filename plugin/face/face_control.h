// Connects face analysis to the preview pin, and red-eye correction to the image pin.
//
// The driver says what is to become of the faces in the preview: they steer 3A, go back to the driver, or get a box
// drawn around them. The lock of this object is taken before the 3A lock, never after it.
#pragma once

#include "plugin/controller/controller.h"
#include "plugin/platform/critical_section.h"
#include "plugin/platform/media_buffer.h"

#include <qv/face.h>

#include <memory>
#include <vector>

namespace qv::plugin {

class CAdvCIFace {
public:
    CAdvCIFace(DriverChannel driver, CameraController& controller) : driver_(driver), controller_(controller) {}

    /// S_FALSE for a pin that is neither the preview nor the image pin.
    HRESULT SetStreamFormat(const GUID& category, IMFMediaType* type);
    HRESULT SetRequest(const ADVCI_FACE_PAYLOAD& request);
    void SetRedEyeCorrection(bool on);

    /// Both work in the sample's own buffer, and leave alone a frame that is neither NV12 nor YUY2.
    HRESULT ProcessPreview(IMFSample* sample);
    HRESULT ProcessStill(IMFSample* sample);

private:
    /// The frames of one pin. The libraries take 4:2:0 only, so YUY2 is converted for them.
    struct FaceFrame {
        FrameGeometry geometry;
        std::vector<std::uint8_t> converted;

        bool isSupported() const { return geometry.format == StreamFormat::Nv12 || isPacked(); }
        bool isPacked() const { return geometry.format == StreamFormat::Yuy2; }
        /// The locked frame as it lies in its buffer.
        qv_frame_descr inPlace(const MediaBufferLock& pixels) const;
        /// The same for NV12; for YUY2, a copy in `layout`.
        qv_frame_descr as420(const MediaBufferLock& pixels, qv_frame_layout layout);
    };

    struct SessionCloser {
        void operator()(qv_face_session* session) const { qv_face_uninit(session); }
    };

    HRESULT SendFaces(const qv_face_list& faces) const;

    DriverChannel driver_;
    CameraController& controller_;

    CriticalSection lock_;
    std::unique_ptr<qv_face_session, SessionCloser> session_; ///< made when the driver first asks for faces
    std::uint32_t requestFlags_ = 0;
    std::uint32_t maxFaces_ = ADVCI_FACE_PAYLOAD::kCapacity;
    bool correctRedEyes_ = false;
    FaceFrame preview_;
    FaceFrame still_;
};

} // namespace qv::plugin

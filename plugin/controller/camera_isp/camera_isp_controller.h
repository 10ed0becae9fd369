// The controller of a camera whose own ISP runs 3A. It has no events, no tuning, no libraries and no HDR.
#pragma once

#include "plugin/controller/camera_isp/absent_controls.h"
#include "plugin/controller/controller.h"
#include "plugin/controller/exif.h"

namespace qv::plugin {

class CAdvCI3AEISP final : public CameraController {
public:
    CAdvCI3AEISP(DriverChannel driver, ControlOwner& owner, IUnknown& identity) : owner_(owner), link_{driver, identity}
    {
    }

    HRESULT Init() override;
    HRESULT StartCallbacks(DWORD, LONG) override { return S_OK; }
    void StopCallbacks() override {}
    IUnknown* findInterface(REFIID iid) override;

    HRESULT GetSceneMode(std::uint32_t& scene) override;
    HRESULT SetSceneMode(std::uint32_t scene) override;
    HRESULT GetColorEffect(std::uint32_t&) override { return refuse(); }
    HRESULT SelectColorEffect(std::uint32_t) override { return refuse(); }

    void SetStillMediaType(const GUID&, IMFMediaType*) override {}
    void onVideoFrame() override {}
    void SetFaces(const qv_face_list&) override {}
    bool IsStreamActive() override { return false; }

    void DumpCapture(std::int64_t, std::uint32_t) override {}
    bool IsNotDefaultSensor() override { return false; }
    ExifItemsPtr CreateExifItems() override;
    std::int64_t GetStillExposureInfo() override { return 0; }
    std::vector<std::uint8_t> PrepareRawMakernote(std::uint32_t, std::uint32_t) override { return {}; }

private:
    ControlOwner& owner_;
    CameraLink link_;
    ForwardedExposure exposure_{link_};
    ForwardedWhiteBalance whiteBalance_{link_};
    AbsentFocus focus_{link_};
    AbsentFlash flash_{link_};
    AbsentTuning tuning_{link_};
    ExifWriter exif_;
};

} // namespace qv::plugin

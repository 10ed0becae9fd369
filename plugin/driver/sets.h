// The camera driver's property, method and event sets, and the items in them.
#pragma once

#include "plugin/platform/win32.h"

#include <cstdint>

namespace qv::plugin {

inline constexpr GUID KSMETHODSETID_AdvCIQueue = makeGuid("{9EBC8696-EE08-47B6-AFFC-AED0F4D64859}");
inline constexpr GUID KSMETHODSETID_AdvCIIspData = makeGuid("{662549C3-226C-4158-B8BD-13F76794727E}");
inline constexpr GUID KSMETHODSETID_AdvCIAcceleration = makeGuid("{6BF70202-18D6-4D2D-8A37-1D917164B441}");
inline constexpr GUID KSMETHODSETID_AdvCIHdrCapture = makeGuid("{AB53024B-F75A-4B00-AB85-176395E6DE73}");
inline constexpr GUID KSEVENTSETID_AdvCI3A = makeGuid("{8C2EB3F8-582D-4829-A201-308C83970CD3}");

inline constexpr GUID KSPROPSETID_AdvCICamera = makeGuid("{7DDC061D-C83E-463B-BDD8-35FEB921A25A}");
inline constexpr GUID KSPROPSETID_AdvCIExposure = makeGuid("{0C2AF61E-CF2A-481C-A7A3-AA61EAD1DAB2}");
inline constexpr GUID KSPROPSETID_AdvCIHost = makeGuid("{8D696B3E-BD2A-4604-AA4E-207127AA551A}");
inline constexpr GUID KSPROPSETID_AdvCIShading = makeGuid("{DF0B1ACB-B3DA-447D-9E8A-2BD03E68209A}");
inline constexpr GUID KSPROPSETID_AdvCISettingsRecord = makeGuid("{87967981-E3E9-4DF8-94F3-57950F86F2C7}");
inline constexpr GUID KSPROPSETID_AdvCIStreamConfig = makeGuid("{0ACC4AF0-34DD-40DE-98CA-736F00DD4118}");
inline constexpr GUID KSPROPSETID_AdvCIDownscale = makeGuid("{E482BC14-4E6C-45F5-A9F4-CA15D2369911}");

// The private sets that travel in the request queue.
inline constexpr GUID KSPROPSETID_AdvCIJpegQuality = makeGuid("{EA3CC10E-1443-4398-9EBD-3673D9F9F119}");
inline constexpr GUID KSPROPSETID_AdvCIStabilization = makeGuid("{43964BD3-7716-404E-8BE1-D299B20E50FD}");
inline constexpr GUID KSPROPSETID_AdvCIRegion = makeGuid("{9D12D198-F86C-4FED-B023-5D87653DA793}");
inline constexpr GUID KSPROPSETID_AdvCIColorEffect = makeGuid("{852903F0-DA0E-4FC0-A67D-FCEAA21569D4}");
inline constexpr GUID KSPROPSETID_AdvCIAeTarget = makeGuid("{9361CEBA-9F8D-4604-8E7E-09F7C6A06B40}");
inline constexpr GUID KSPROPSETID_AdvCIFace = makeGuid("{8F496EB9-4610-4A28-B5DB-161DA1D2C370}");
inline constexpr GUID KSPROPSETID_AdvCIRedEye = makeGuid("{5C172D3D-F070-4C63-BA23-2C49A9F766CE}");
inline constexpr GUID KSPROPSETID_AdvCIAeMotion = makeGuid("{9600FB67-C794-4119-813A-CBEBA0063681}");
inline constexpr GUID KSPROPSETID_AdvCISettings = makeGuid("{D1DB1514-29A9-4D63-9F0A-630CC241B026}");
inline constexpr GUID KSPROPSETID_AdvCIHdr = makeGuid("{DE06D635-05A3-4787-8CEB-0585C3B91C0D}");
inline constexpr GUID KSPROPSETID_AdvCICompletion = makeGuid("{8283AED5-D685-440D-BB2F-B425C7B2D1CC}");

// The platform's sets, as constants: its own GUID objects cannot stand in a constexpr table.
inline constexpr GUID kVideoProcAmpSet = makeGuid("{C6E13360-30AC-11D0-A18C-00A0C9118956}");
inline constexpr GUID kCameraControlSet = makeGuid("{C6E13370-30AC-11D0-A18C-00A0C9118956}");
inline constexpr GUID kVideoControlSet = makeGuid("{6A2E0670-28E4-11D0-A18C-00A0C9118956}");

// The kinds of notification.
inline constexpr GUID ADVCI_NOTIFY_STREAM = makeGuid("{0A75C21A-9EA6-4CF8-8531-25294C195672}");
inline constexpr GUID ADVCI_NOTIFY_STOP = makeGuid("{BC84FE62-8D3C-4CC8-9C7D-10FBC6406D6D}");
inline constexpr GUID ADVCI_NOTIFY_PROCAMP = makeGuid("{23771DF9-B93E-43EA-AB8F-BAABB77EF533}");
inline constexpr GUID ADVCI_NOTIFY_CAMERACONTROL = makeGuid("{D536BC48-918A-43B6-B0E1-438E91131503}");
inline constexpr GUID ADVCI_NOTIFY_AE_TRIGGER = makeGuid("{04119DC4-A37E-463C-A69C-3B07443E42E2}");
inline constexpr GUID ADVCI_NOTIFY_CAPTURE = makeGuid("{78DD1F73-9316-4536-BFB2-D763354D968E}");
inline constexpr GUID ADVCI_NOTIFY_HDR_TRIGGER = makeGuid("{6D0E9971-F8C8-4250-B27D-F395E25B65E5}");

/// One property, method or event.
struct DriverItem {
    GUID set;
    std::uint32_t id;

    bool operator==(const DriverItem& other) const { return set == other.set && id == other.id; }
};

namespace event {
inline constexpr DriverItem kNotification{KSEVENTSETID_AdvCI3A, 0};
inline constexpr DriverItem kStatistics{KSEVENTSETID_AdvCI3A, 1};
inline constexpr DriverItem kRequest{KSEVENTSETID_AdvCI3A, 2};
} // namespace event

namespace method {
inline constexpr DriverItem kNextNotification{KSMETHODSETID_AdvCIQueue, 0};
inline constexpr DriverItem kNextRequest{KSMETHODSETID_AdvCIQueue, 1};
inline constexpr DriverItem kComplete{KSMETHODSETID_AdvCIQueue, 2};

inline constexpr DriverItem kReadStatistics{KSMETHODSETID_AdvCIIspData, 0};
inline constexpr DriverItem kUploadIspParameters{KSMETHODSETID_AdvCIIspData, 1};
inline constexpr DriverItem kReadDvsStatistics{KSMETHODSETID_AdvCIIspData, 2};
inline constexpr DriverItem kSendDvsCoefficients{KSMETHODSETID_AdvCIIspData, 3};
inline constexpr DriverItem kSendMorphTable{KSMETHODSETID_AdvCIIspData, 4};
inline constexpr DriverItem kReadStatisticsInfo{KSMETHODSETID_AdvCIIspData, 5};

inline constexpr DriverItem kAllocateBuffer{KSMETHODSETID_AdvCIAcceleration, 0};
inline constexpr DriverItem kReleaseBuffer{KSMETHODSETID_AdvCIAcceleration, 1};
inline constexpr DriverItem kLoadProgram{KSMETHODSETID_AdvCIAcceleration, 2};
inline constexpr DriverItem kBindBuffer{KSMETHODSETID_AdvCIAcceleration, 3};
inline constexpr DriverItem kRunProgram{KSMETHODSETID_AdvCIAcceleration, 4};
inline constexpr DriverItem kReleaseAcceleration{KSMETHODSETID_AdvCIAcceleration, 5};
inline constexpr DriverItem kObtainAcceleration{KSMETHODSETID_AdvCIAcceleration, 6};
inline constexpr DriverItem kSetAccelerationValue{KSMETHODSETID_AdvCIAcceleration, 7};

inline constexpr DriverItem kHdrWantsInputs{KSMETHODSETID_AdvCIHdrCapture, 0};
inline constexpr DriverItem kHdrRegisterInputs{KSMETHODSETID_AdvCIHdrCapture, 1};
inline constexpr DriverItem kHdrObtainOutput{KSMETHODSETID_AdvCIHdrCapture, 2};
inline constexpr DriverItem kHdrReportResult{KSMETHODSETID_AdvCIHdrCapture, 3};
inline constexpr DriverItem kHdrEndCapture{KSMETHODSETID_AdvCIHdrCapture, 4};
} // namespace method

/// What the plug-in gets and sets directly.
namespace property {
inline constexpr DriverItem kSensorExposure{KSPROPSETID_AdvCICamera, 0};
inline constexpr DriverItem kLensPosition{KSPROPSETID_AdvCICamera, 3};
inline constexpr DriverItem kSensorRecord{KSPROPSETID_AdvCICamera, 4};
inline constexpr DriverItem kNvm{KSPROPSETID_AdvCICamera, 6};
inline constexpr DriverItem kSensorMode{KSPROPSETID_AdvCICamera, 7};
inline constexpr DriverItem kCameraConfig{KSPROPSETID_AdvCICamera, 11};
inline constexpr DriverItem kConfigList{KSPROPSETID_AdvCICamera, 12};
inline constexpr DriverItem kHdrExposures{KSPROPSETID_AdvCICamera, 13};

inline constexpr DriverItem kFlashMode{KSPROPSETID_AdvCIExposure, 0};
inline constexpr DriverItem kLightPower{KSPROPSETID_AdvCIExposure, 1};
inline constexpr DriverItem kFlashFrameTime{KSPROPSETID_AdvCIExposure, 3};

inline constexpr DriverItem kRawDump{KSPROPSETID_AdvCIHost, 2};
inline constexpr DriverItem kHostKind{KSPROPSETID_AdvCIHost, 3};
inline constexpr DriverItem kShadingTable{KSPROPSETID_AdvCIShading, 1};
inline constexpr DriverItem kSettingsRecord{KSPROPSETID_AdvCISettingsRecord, 0};
inline constexpr DriverItem kStreamConfig{KSPROPSETID_AdvCIStreamConfig, 0};
inline constexpr DriverItem kDownscale{KSPROPSETID_AdvCIDownscale, 0};
inline constexpr DriverItem kStabilization{KSPROPSETID_AdvCIStabilization, 0};
} // namespace property

/// What applications set: it comes through the request queue, and the plug-in's own changes go back the same way.
namespace control {
inline constexpr DriverItem kBrightness{kVideoProcAmpSet, 0};
inline constexpr DriverItem kContrast{kVideoProcAmpSet, 1};
inline constexpr DriverItem kHue{kVideoProcAmpSet, 2};
inline constexpr DriverItem kSaturation{kVideoProcAmpSet, 3};
inline constexpr DriverItem kWhiteBalance{kVideoProcAmpSet, 7};
inline constexpr DriverItem kBacklightCompensation{kVideoProcAmpSet, 8};
inline constexpr DriverItem kDigitalMultiplier{kVideoProcAmpSet, 10};
inline constexpr DriverItem kPowerLineFrequency{kVideoProcAmpSet, 13};

inline constexpr DriverItem kZoom{kCameraControlSet, 3};
inline constexpr DriverItem kExposure{kCameraControlSet, 4};
inline constexpr DriverItem kFocus{kCameraControlSet, 6};
inline constexpr DriverItem kPrivacy{kCameraControlSet, 8};
inline constexpr DriverItem kAutoExposurePriority{kCameraControlSet, 19};

inline constexpr DriverItem kVideoMode{kVideoControlSet, 3};

inline constexpr DriverItem kSceneMode{KSPROPERTYSETID_ExtendedCameraControl, 7};
inline constexpr DriverItem kTorchMode{KSPROPERTYSETID_ExtendedCameraControl, 8};
inline constexpr DriverItem kFlashMode{KSPROPERTYSETID_ExtendedCameraControl, 9};
inline constexpr DriverItem kWhiteBalanceMode{KSPROPERTYSETID_ExtendedCameraControl, 11};
inline constexpr DriverItem kExposureMode{KSPROPERTYSETID_ExtendedCameraControl, 12};
inline constexpr DriverItem kFocusMode{KSPROPERTYSETID_ExtendedCameraControl, 13};
inline constexpr DriverItem kIso{KSPROPERTYSETID_ExtendedCameraControl, 14};
inline constexpr DriverItem kEvCompensation{KSPROPERTYSETID_ExtendedCameraControl, 16};

inline constexpr DriverItem kJpegQuality{KSPROPSETID_AdvCIJpegQuality, 0};
inline constexpr DriverItem kRegion{KSPROPSETID_AdvCIRegion, 0};
inline constexpr DriverItem kFace{KSPROPSETID_AdvCIFace, 0};
inline constexpr DriverItem kCompletion{KSPROPSETID_AdvCICompletion, 0};
} // namespace control

} // namespace qv::plugin

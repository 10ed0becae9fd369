// What the driver tells about its camera at start-up.
#pragma once

#include "sim/tuning/characterisation_records.h"
#include "sim/windows/driver/call.h"

#include <string>

namespace sim {

/// The settings that the driver keeps for applications.
struct Settings {
    std::uint32_t sceneFlags = 0;
    std::uint32_t jpegQuality = 0;
    std::int32_t brightness = 0;
    std::int32_t contrast = 0;
    std::int32_t hue = 0;
    std::int32_t saturation = 100;
    std::uint32_t exposureFlags = request::kAuto;
    std::uint32_t flickerMode = 3; ///< automatic
    std::int32_t evSixths = 0;
    std::uint32_t backlightCompensation = 0;
    std::int32_t exposureValue = -5;      ///< log2 seconds
    std::uint32_t exposureTime = 300'000; ///< in units of 100 ns
    std::uint32_t isoFlags = request::kAuto;
    std::uint32_t targetMode = 0;
    std::uint32_t focusFlags = request::kFocusContinuously;
    std::uint32_t whiteBalanceFlags = request::kAuto;
    std::uint32_t whiteBalanceKind = 0; ///< 1: `kelvin` holds, and not the preset
    std::uint32_t kelvin = 0;
    std::uint32_t whiteBalancePreset = 0;
    std::uint32_t flashFlags = request::kFlashOff;
};

/// The frame that the driver has dumped.
struct RawDump {
    std::int32_t frameNumber = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t format = 0;
    std::int64_t time = 0;
};

struct Identity {
    std::uint32_t cameraType = 0; ///< 0: 3A runs on the host; 1: the camera's own ISP runs it
    GUID sensorId = guid(L"{51A0CA3E-5B1D-4E7A-9C55-0D2F6B8E1A05}");
    std::string sensorName = "SIM5M"; ///< one that fills its field goes out without a terminator
    std::string moduleName = "Sample";
    ByteVector nvm = sampleNvm().image(); ///< empty: the module has none
    std::uint32_t flashCapability = 3;    ///< a flash, which also serves as a torch; 0 for none
    std::uint32_t downscaleCode = 0;      ///< for thumbnails; 0 asks for none
    Settings settings;
    std::optional<RawDump> rawDump;

    HRESULT getCameraType(Exchange& call);
    HRESULT getSensor(Exchange& call);
    HRESULT getNvm(Exchange& call);
    /// With the light as the driver holds it: 0 off, 1 strobe, 2 continuous.
    HRESULT getFlashInfo(Exchange& call, std::uint32_t lightMode) const;
    HRESULT getSettings(Exchange& call);
    HRESULT getDownscale(Exchange& call);
    HRESULT getRawDump(Exchange& call);
};

} // namespace sim

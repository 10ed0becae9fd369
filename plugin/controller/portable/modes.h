// The modes as the control interfaces number them, and their conversions to and from the driver's flags.
// A conversion gives nothing for a value that the other side has no name for.
#pragma once

#include "plugin/driver/portable/payloads.h"

#include <cstdint>
#include <optional>

namespace qv::plugin {

// ---- Exposure ----

enum class ExposureMode : std::uint32_t { Auto = 0, Manual = 1, ManualTime = 2, ManualIso = 3 };
enum class ExposureParameter : std::uint32_t { Time = 0, Iso = 1 };
enum class MeteringMode : std::uint32_t { Average = 0, Spot = 1, CentreWeighted = 2 };

constexpr bool isValid(ExposureMode mode)
{
    return mode <= ExposureMode::ManualIso;
}

constexpr bool hasManualTime(ExposureMode mode)
{
    return mode == ExposureMode::Manual || mode == ExposureMode::ManualTime;
}

constexpr bool hasManualIso(ExposureMode mode)
{
    return mode == ExposureMode::Manual || mode == ExposureMode::ManualIso;
}

constexpr ExposureMode exposureModeOf(bool manualTime, bool manualIso)
{
    if (manualTime)
        return manualIso ? ExposureMode::Manual : ExposureMode::ManualTime;
    return manualIso ? ExposureMode::ManualIso : ExposureMode::Auto;
}

/// An exposure value is the log2 of the exposure time in seconds.
inline constexpr std::int32_t kShortestExposureValue = -11;
inline constexpr std::int32_t kLongestExposureValue = -1;
inline constexpr std::int32_t kLowestIso = 100;
inline constexpr std::int32_t kHighestIso = 1600;

/// Whether an application may set `parameter` to `value`.
bool isInRange(ExposureParameter parameter, std::int32_t value);

/// In 100 ns, rounded to half a millisecond.
std::uint32_t ExposureValueToTime(std::int32_t exposureValue);
std::int32_t exposureValueFromTime(std::uint32_t time100ns);

std::optional<std::uint32_t> isoToFlags(std::int32_t iso);
std::optional<std::int32_t> isoFromFlags(std::uint32_t flags);

/// False for NaN too.
bool isValidEv(float ev);
/// Whether the driver needs to hear of the step from one to the other.
bool evDiffers(float ev, float other);
/// Held within the valid range.
float evFromSixths(std::int32_t sixths);
std::int32_t evToSixths(float ev);

/// Flicker modes are the 3A library's. A number that is none of them means automatic.
bool isValidFlickerMode(std::int32_t mode);
std::uint32_t flickerModeFromNumber(std::int32_t number);
std::uint32_t flickerModeFromControl(const ADVCI_CONTROL_PAYLOAD& control);
ADVCI_CONTROL_PAYLOAD flickerModeToControl(std::uint32_t mode);

// ---- White balance ----

enum class AwbMode : std::uint32_t {
    Auto = 0,
    Tungsten = 1,
    Daylight = 2,
    Fluorescent = 3,
    Cloudy = 4,
    Temperature = 5,
    Candlelight = 6,
    Flash = 7,
    Sunset = 8
};

inline constexpr std::uint32_t kLowestTemperature = 2700;
inline constexpr std::uint32_t kHighestTemperature = 9000;

/// The 3A library's QV_AIQ_AWB_* mode.
std::optional<std::uint32_t> lightSourceOf(AwbMode mode);
std::optional<std::uint32_t> awbModeToPreset(AwbMode mode);
std::optional<AwbMode> awbModeFromPreset(std::uint32_t preset);
/// The extended control that selects `mode`. Sunset has none.
std::optional<ADVCI_EXT_PAYLOAD> awbModeToControl(AwbMode mode, std::uint32_t kelvin);

// ---- Focus ----

enum class FocusMode : std::uint32_t {
    Auto = 0,
    Continuous = 1,
    Infinity = 2,
    Macro = 3,
    Region = 4, ///< only a region of interest sets it
    NormalRange = 5,
    Hyperfocal = 6,
    Manual = 7
};

/// The modes in which choosing the mode starts one search.
constexpr bool isOneShot(FocusMode mode)
{
    return mode == FocusMode::Auto || mode == FocusMode::Macro || mode == FocusMode::NormalRange;
}

std::uint32_t focusModeToFlags(FocusMode mode);
FocusMode focusModeFromFlags(std::uint32_t flags);

// ---- Flash. The interface, the 3A library and the driver each number the same three choices differently. ----

enum class FlashMode : std::uint32_t { Auto = 0, Off = 1, On = 2 };

enum class AeFlashMode : std::uint32_t {
    Auto = QV_AIQ_FLASH_MODE_AUTO,
    On = QV_AIQ_FLASH_MODE_ON,
    Off = QV_AIQ_FLASH_MODE_OFF
};

enum class DriverFlashFlag : std::uint32_t { Off = 0, On = 0x1, Auto = 0x4, SingleFlash = 0x20 };

constexpr bool hasFlag(std::uint64_t flags, DriverFlashFlag flag)
{
    return (flags & static_cast<std::uint32_t>(flag)) != 0;
}

AeFlashMode aeFlashModeOf(FlashMode mode);
DriverFlashFlag flashModeToFlags(FlashMode mode);
std::optional<FlashMode> flashModeFromFlags(std::uint64_t flags);

// ---- Scenes and the picture ----

/// Numbered like ADVCI_SCENE_MODE.
enum class Scene : std::uint32_t {
    Auto,
    Portrait,
    Sports,
    Landscape,
    Night,
    Fireworks,
    NightPortrait,
    Macro,
    Sunset,
    Candlelight,
    Backlit
};

struct ScenePreset {
    Scene scene;
    std::uint32_t flags; ///< the driver's name for the scene
    FocusMode focus;
    AwbMode whiteBalance;
    std::uint32_t flicker;
    FlashMode flash;
    MeteringMode metering;
};

/// Null for fireworks, which is not offered, and for a number that is no scene.
const ScenePreset* presetOf(Scene scene);
/// Automatic for flags that name no scene.
Scene sceneFromFlags(std::uint32_t flags);

/// The ISP's effect bits for an ADVCI_COLOR_EFFECT.
std::optional<std::uint32_t> effectBitsOf(std::uint32_t effect);

/// From the driver's 0..200, neutral at 100, to the ISP's -128..32, neutral at 0.
std::int8_t MapSaturation(std::int32_t saturation);

} // namespace qv::plugin

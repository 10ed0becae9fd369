#include "plugin/controller/portable/modes.h"

#include "common/numeric.h"

#include <qv/isp.h>

#include <algorithm>
#include <cmath>
#include <span>

namespace qv::plugin {
namespace {

constexpr double kTicksPerSecond = 1e7;
constexpr float kMaxEv = 2.0f;

/// One value under the plug-in's name and under the driver's.
template <typename Ours>
struct Names {
    Ours ours;
    std::uint32_t drivers;
};

template <typename Ours, std::size_t Count>
std::optional<std::uint32_t> toDriver(const Names<Ours> (&table)[Count], Ours value)
{
    const auto row = std::ranges::find(table, value, &Names<Ours>::ours);
    return row == std::end(table) ? std::nullopt : std::optional(row->drivers);
}

template <typename Ours, std::size_t Count>
std::optional<Ours> fromDriver(const Names<Ours> (&table)[Count], std::uint32_t value)
{
    const auto row = std::ranges::find(table, value, &Names<Ours>::drivers);
    return row == std::end(table) ? std::nullopt : std::optional(row->ours);
}

std::optional<std::uint32_t> entryOf(std::span<const std::uint32_t> table, std::uint32_t index)
{
    return index < table.size() ? std::optional(table[index]) : std::nullopt;
}

constexpr Names<std::int32_t> kIsoFlags[] = {{100, 0x8}, {200, 0x10}, {400, 0x20}, {800, 0x40}, {1600, 0x80}};

constexpr Names<AwbMode> kAwbPresets[] = {{AwbMode::Tungsten, 5}, {AwbMode::Daylight, 2},    {AwbMode::Fluorescent, 4},
                                          {AwbMode::Cloudy, 1},   {AwbMode::Candlelight, 6}, {AwbMode::Flash, 3}};

namespace focus {
constexpr std::uint32_t kAuto = 0x1;
constexpr std::uint32_t kManual = 0x2;
constexpr std::uint32_t kContinuous = 0x100;
constexpr std::uint32_t kRangeMacro = 0x10000;
constexpr std::uint32_t kRangeNormal = 0x20000;
constexpr std::uint32_t kRangeFull = 0x40000;
constexpr std::uint32_t kRangeInfinity = 0x80000;
constexpr std::uint32_t kRangeHyperfocal = 0x100000;
} // namespace focus

constexpr Names<FocusMode> kFocusFlags[] = {
    {FocusMode::Auto, focus::kAuto | focus::kRangeFull},
    {FocusMode::Continuous, focus::kContinuous | focus::kRangeFull},
    {FocusMode::Infinity, focus::kContinuous | focus::kRangeInfinity},
    {FocusMode::Macro, focus::kAuto | focus::kRangeMacro},
    {FocusMode::NormalRange, focus::kAuto | focus::kRangeNormal},
    {FocusMode::Hyperfocal, focus::kContinuous | focus::kRangeHyperfocal},
    {FocusMode::Manual, focus::kManual},
};

constexpr std::uint32_t kAvoidFlicker = QV_AIQ_FLICKER_AUTO;
constexpr std::uint32_t kIgnoreFlicker = QV_AIQ_FLICKER_OFF;
constexpr MeteringMode kAverage = MeteringMode::Average;
constexpr MeteringMode kCentre = MeteringMode::CentreWeighted;

// clang-format off
constexpr ScenePreset kScenePresets[] = {
    {Scene::Auto,          0,     FocusMode::Auto,        AwbMode::Auto,        kAvoidFlicker,  FlashMode::Auto, kAverage},
    {Scene::Portrait,      0x2,   FocusMode::NormalRange, AwbMode::Auto,        kAvoidFlicker,  FlashMode::Auto, kCentre},
    {Scene::Sports,        0x4,   FocusMode::NormalRange, AwbMode::Auto,        kIgnoreFlicker, FlashMode::Off,  kAverage},
    {Scene::Landscape,     0x100, FocusMode::Infinity,    AwbMode::Auto,        kIgnoreFlicker, FlashMode::Off,  kAverage},
    {Scene::Night,         0x10,  FocusMode::Hyperfocal,  AwbMode::Auto,        kIgnoreFlicker, FlashMode::Off,  kAverage},
    {Scene::NightPortrait, 0x200, FocusMode::NormalRange, AwbMode::Auto,        kIgnoreFlicker, FlashMode::On,   kCentre},
    {Scene::Macro,         0x1,   FocusMode::Macro,       AwbMode::Auto,        kAvoidFlicker,  FlashMode::Auto, kCentre},
    {Scene::Sunset,        0x40,  FocusMode::Infinity,    AwbMode::Sunset,      kIgnoreFlicker, FlashMode::Auto, kAverage},
    {Scene::Candlelight,   0x80,  FocusMode::Auto,        AwbMode::Candlelight, kIgnoreFlicker, FlashMode::Off,  kAverage},
    {Scene::Backlit,       0x400, FocusMode::Auto,        AwbMode::Auto,        kAvoidFlicker,  FlashMode::Auto, kAverage},
};
// clang-format on

} // namespace

bool isInRange(ExposureParameter parameter, std::int32_t value)
{
    if (parameter == ExposureParameter::Time)
        return value >= kShortestExposureValue && value <= kLongestExposureValue;
    return parameter == ExposureParameter::Iso && value >= kLowestIso && value <= kHighestIso;
}

std::uint32_t ExposureValueToTime(std::int32_t exposureValue)
{
    constexpr std::uint32_t kStep = 5000;
    return saturate<std::uint32_t>(std::ldexp(kTicksPerSecond, exposureValue) + kStep / 2) / kStep * kStep;
}

std::int32_t exposureValueFromTime(std::uint32_t time100ns)
{
    return static_cast<std::int32_t>(std::log2(std::max(time100ns, 1u) / kTicksPerSecond) - 0.5);
}

std::optional<std::uint32_t> isoToFlags(std::int32_t iso)
{
    return toDriver(kIsoFlags, iso);
}

std::optional<std::int32_t> isoFromFlags(std::uint32_t flags)
{
    return fromDriver(kIsoFlags, flags);
}

bool isValidEv(float ev)
{
    return std::abs(ev) <= kMaxEv;
}

bool evDiffers(float ev, float other)
{
    return std::abs(ev - other) > 0.001f;
}

float evFromSixths(std::int32_t sixths)
{
    return std::clamp(static_cast<float>(sixths) / 6.0f, -kMaxEv, kMaxEv);
}

std::int32_t evToSixths(float ev)
{
    return saturate<std::int32_t>(std::round(ev * 6.0f));
}

bool isValidFlickerMode(std::int32_t mode)
{
    return mode >= QV_AIQ_FLICKER_OFF && mode <= QV_AIQ_FLICKER_AUTO;
}

std::uint32_t flickerModeFromNumber(std::int32_t number)
{
    return isValidFlickerMode(number) ? static_cast<std::uint32_t>(number) : kAvoidFlicker;
}

std::uint32_t flickerModeFromControl(const ADVCI_CONTROL_PAYLOAD& control)
{
    return control.flags == control.kAuto ? kAvoidFlicker : flickerModeFromNumber(control.value);
}

ADVCI_CONTROL_PAYLOAD flickerModeToControl(std::uint32_t mode)
{
    if (mode == QV_AIQ_FLICKER_AUTO)
        return {.flags = ADVCI_CONTROL_PAYLOAD::kAuto};
    return {.value = static_cast<std::int32_t>(mode), .flags = ADVCI_CONTROL_PAYLOAD::kManual};
}

std::optional<std::uint32_t> lightSourceOf(AwbMode mode)
{
    constexpr std::uint32_t kByMode[] = {QV_AIQ_AWB_AUTO,        QV_AIQ_AWB_TUNGSTEN, QV_AIQ_AWB_DAYLIGHT,
                                         QV_AIQ_AWB_FLUORESCENT, QV_AIQ_AWB_CLOUDY,   QV_AIQ_AWB_MANUAL_RANGE,
                                         QV_AIQ_AWB_CANDLELIGHT, QV_AIQ_AWB_FLASH,    QV_AIQ_AWB_SUNSET};
    return entryOf(kByMode, static_cast<std::uint32_t>(mode));
}

std::optional<std::uint32_t> awbModeToPreset(AwbMode mode)
{
    return toDriver(kAwbPresets, mode);
}

std::optional<AwbMode> awbModeFromPreset(std::uint32_t preset)
{
    return fromDriver(kAwbPresets, preset);
}

std::optional<ADVCI_EXT_PAYLOAD> awbModeToControl(AwbMode mode, std::uint32_t kelvin)
{
    using Ext = ADVCI_EXT_PAYLOAD;
    if (mode == AwbMode::Auto)
        return Ext{.flags = Ext::kAuto};
    if (mode == AwbMode::Temperature)
        return Ext{.flags = Ext::kManual, .value = static_cast<std::int32_t>(kelvin), .mode = Ext::kTemperature};
    if (const auto preset = awbModeToPreset(mode))
        return Ext{.flags = Ext::kManual, .mode = Ext::kPreset, .preset = *preset};
    return std::nullopt;
}

std::uint32_t focusModeToFlags(FocusMode mode)
{
    return toDriver(kFocusFlags, mode).value_or(0);
}

FocusMode focusModeFromFlags(std::uint32_t flags)
{
    // The first mode whose flags are all there wins.
    constexpr Names<FocusMode> kRules[] = {
        {FocusMode::Hyperfocal, focus::kRangeHyperfocal},
        {FocusMode::Infinity, focus::kRangeInfinity},
        {FocusMode::Macro, focus::kAuto | focus::kRangeMacro},
        {FocusMode::NormalRange, focus::kAuto | focus::kRangeNormal},
        {FocusMode::Auto, focus::kAuto},
        {FocusMode::Continuous, focus::kContinuous},
        {FocusMode::Manual, focus::kManual},
    };
    for (const auto& [mode, needed] : kRules) {
        if ((flags & needed) == needed)
            return mode;
    }
    return FocusMode::Auto;
}

AeFlashMode aeFlashModeOf(FlashMode mode)
{
    if (mode == FlashMode::Auto)
        return AeFlashMode::Auto;
    return mode == FlashMode::On ? AeFlashMode::On : AeFlashMode::Off;
}

DriverFlashFlag flashModeToFlags(FlashMode mode)
{
    if (mode == FlashMode::Auto)
        return DriverFlashFlag::Auto;
    return mode == FlashMode::On ? DriverFlashFlag::On : DriverFlashFlag::Off;
}

std::optional<FlashMode> flashModeFromFlags(std::uint64_t flags)
{
    if (flags == 0)
        return FlashMode::Off;
    if (hasFlag(flags, DriverFlashFlag::On))
        return FlashMode::On;
    if (hasFlag(flags, DriverFlashFlag::Auto))
        return FlashMode::Auto;
    return std::nullopt;
}

const ScenePreset* presetOf(Scene scene)
{
    const auto row = std::ranges::find(kScenePresets, scene, &ScenePreset::scene);
    return row == std::end(kScenePresets) ? nullptr : row;
}

Scene sceneFromFlags(std::uint32_t flags)
{
    const auto row = std::ranges::find(kScenePresets, flags, &ScenePreset::flags);
    return row == std::end(kScenePresets) ? Scene::Auto : row->scene;
}

std::optional<std::uint32_t> effectBitsOf(std::uint32_t effect)
{
    constexpr std::uint32_t kByEffect[] = {QV_ISP_EFFECT_NONE,
                                           QV_ISP_EFFECT_SEPIA,
                                           QV_ISP_EFFECT_NEGATIVE,
                                           QV_ISP_EFFECT_MONO,
                                           QV_ISP_EFFECT_SKY_BLUE,
                                           QV_ISP_EFFECT_GRASS_GREEN,
                                           QV_ISP_EFFECT_SKIN_WHITEN_LOW,
                                           QV_ISP_EFFECT_SKIN_WHITEN_MEDIUM,
                                           QV_ISP_EFFECT_SKIN_WHITEN_HIGH};
    return entryOf(kByEffect, effect);
}

std::int8_t MapSaturation(std::int32_t saturation)
{
    const int value = std::clamp(saturation, 0, 200);
    return static_cast<std::int8_t>(value < 100 ? value * 128 / 100 - 128 : (value - 100) * 32 / 100);
}

} // namespace qv::plugin

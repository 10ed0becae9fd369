#include "aiq/ae/bracket.h"

#include "common/numeric.h"

#include <array>
#include <cmath>
#include <cstdint>

namespace qv::aiq::ae {

namespace {

constexpr std::uint8_t kBracketLength = 3;
constexpr int kBracketRatio = 4;
constexpr float kUnset = -1;
constexpr qv_aiq_exposure kFixedExposure{10000, 1, kUnset, kUnset, 10000, 0, 0};
constexpr qv_aiq_ae_switches kAllOff{QV_AIQ_SWITCH_OFF, QV_AIQ_SWITCH_OFF, QV_AIQ_SWITCH_OFF, QV_AIQ_SWITCH_OFF,
                                     QV_AIQ_SWITCH_OFF};

bool hasSoundExposure(const qv_aiq_ae_output* result)
{
    const qv_aiq_exposure* exposure = result ? result->exposure : nullptr;
    return exposure && std::isfinite(exposure->analog_gain * exposure->digital_gain) &&
           std::isfinite(exposure->aperture);
}

qv_aiq_exposure withTimeScaled(qv_aiq_exposure exposure, std::int64_t numerator, std::int64_t denominator)
{
    exposure.exposure_time_us = saturate<std::int32_t>(exposure.exposure_time_us * numerator / denominator);
    exposure.total_exposure = saturate<std::int32_t>(exposure.total_exposure * numerator / denominator);
    exposure.nd_filter = 0;
    return exposure;
}

} // namespace

void linkBracketSet(qv_aiq_ae_bracket_set& set)
{
    set.count = QV_AIQ_AE_BRACKET_CAPACITY;
    set.outputs = set.output_pointers;
    for (int i = 0; i < QV_AIQ_AE_BRACKET_CAPACITY; ++i) {
        qv_aiq_ae_bracket_entry& entry = set.entries[i];
        entry.output.exposure = &entry.exposure;
        entry.output.sensor_exposure = &entry.sensor_exposure;
        entry.output.flash = &entry.flash;
        set.output_pointers[i] = &entry.output;
    }
}

qv_status planBracket(const qv_aiq_ae_bracket_request& request, qv_aiq_ae_bracket_set& set)
{
    if (set.count < kBracketLength)
        return QV_ERR_ARGUMENT;

    std::array<qv_aiq_exposure, kBracketLength> plan{};
    if (request.mode == QV_AIQ_AE_BRACKET_FIXED) {
        plan.fill(kFixedExposure);
    } else if (request.mode == QV_AIQ_AE_BRACKET_AROUND_CURRENT && hasSoundExposure(request.current)) {
        const qv_aiq_exposure& current = *request.current->exposure;
        plan = {withTimeScaled(current, 1, 1), withTimeScaled(current, kBracketRatio, 1),
                withTimeScaled(current, 1, kBracketRatio)};
    } else {
        return QV_ERR_ARGUMENT;
    }

    set.count = kBracketLength;
    for (int i = 0; i < kBracketLength; ++i)
        set.entries[i].exposure = plan[i];
    return QV_OK;
}

qv_aiq_ae_settings bracketSettings(const qv_aiq_exposure& planned, const qv_aiq_sensor_timing* timing)
{
    qv_aiq_ae_settings settings{};
    settings.frame_kind = QV_AIQ_FRAME_STILL;
    settings.flash_mode = QV_AIQ_FLASH_MODE_OFF;
    settings.flicker_mode = QV_AIQ_FLICKER_OFF;
    settings.sensor_timing = timing;
    // A quarter of a very short time must not become 0, which would mean automatic.
    settings.manual_exposure_time_us = planned.exposure_time_us > 0 ? planned.exposure_time_us : 1;
    // A manual gain is the whole gain: the sensor's share of it is worked out anew.
    settings.manual_analog_gain = planned.analog_gain * (planned.digital_gain > 0 ? planned.digital_gain : 1);
    settings.manual_iso = -1;
    settings.switches = &kAllOff;
    return settings;
}

} // namespace qv::aiq::ae

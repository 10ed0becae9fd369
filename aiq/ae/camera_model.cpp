#include "aiq/ae/camera_model.h"

#include "aiq/ae/fixed_point.h"

#include <algorithm>
#include <cstdlib>

namespace qv::aiq::ae {

namespace {

constexpr int kDefaultBaseIso = 100;
constexpr float kAutomaticGain = -1;

} // namespace

CameraModel::CameraModel(const tuning::Characterisation& cmc)
    : analogGain_(cmc.analogGain), digitalGain_(cmc.digitalGain.value_or(tuning::DigitalGainModel())),
      baseIso_(cmc.baseIso.value_or(0) != 0 ? *cmc.baseIso : kDefaultBaseIso)
{
    if (cmc.optics && !cmc.optics->fNumbersX100.empty() && cmc.optics->fNumbersX100.front() != 0)
        fNumber_ = static_cast<float>(cmc.optics->fNumbersX100.front()) / 100;
}

ManualExposure CameraModel::manualExposureOf(const qv_aiq_ae_settings& settings) const
{
    ManualExposure manual;
    if (settings.manual_exposure_time_us >= 1)
        manual.timeUs = settings.manual_exposure_time_us;
    if (settings.manual_iso > 0)
        manual.gain = static_cast<float>(settings.manual_iso) / static_cast<float>(baseIso_);
    else if (settings.manual_analog_gain != kAutomaticGain)
        manual.gain = settings.manual_analog_gain;
    return manual;
}

std::int32_t CameraModel::totalOf(const qv_aiq_exposure& exposure) const
{
    // AE never asks for the neutral-density filter, so the aperture is all that the optics contribute.
    const double opening = fNumber_ && exposure.aperture > 0 ? double{*fNumber_} / exposure.aperture : 1;
    return rounded(exposure.exposure_time_us * double{exposure.analog_gain} * exposure.digital_gain * opening *
                   opening);
}

std::int32_t CameraModel::isoOf(const qv_aiq_exposure& exposure) const
{
    return truncated(exposure.analog_gain * exposure.digital_gain * static_cast<float>(baseIso_));
}

CodedGain CameraModel::chooseAnalogGain(const qv_aiq_exposure& exposure, std::optional<std::int32_t> goal) const
{
    if (!analogGain_)
        return {0, exposure.analog_gain};

    const auto error = [wanted = toQ16(exposure.analog_gain)](CodedGain candidate) {
        return std::abs(std::int64_t{toQ16(candidate.gain)} - wanted);
    };
    const auto totalWith = [&](CodedGain candidate) {
        return truncated(exposure.exposure_time_us * double{exposure.digital_gain} * candidate.gain);
    };
    const CodedGain found = quantise(*analogGain_, exposure.analog_gain);
    if (error(found) == 0)
        return found;

    const CodedGain up = neighbour(*analogGain_, found.code, Step::Up);
    const CodedGain down = neighbour(*analogGain_, found.code, Step::Down);
    if (goal && totalWith(up) < *goal)
        return up;
    if (goal && totalWith(down) > *goal)
        return down;
    if (error(up) < error(found))
        return up;
    return error(down) < error(found) ? down : found;
}

qv_aiq_sensor_exposure CameraModel::toSensorUnits(qv_aiq_exposure& exposure, const SensorClock& clock,
                                                  const ExposureProgram& program, const ManualExposure& manual,
                                                  std::int32_t goal) const
{
    const double total = exposure.total_exposure;
    const CodedGain analog = chooseAnalogGain(exposure, manual.gain ? std::nullopt : std::optional(goal));
    CodedGain digital{0, exposure.digital_gain};
    if (manual.gain)
        digital = quantise(digitalGain_, exposure.analog_gain / analog.gain);

    Integration integration = clock.integrationOf(manual.timeUs ? exposure.exposure_time_us
                                                                : truncated(total / (analog.gain * digital.gain)));
    integration.coarseLines =
        std::min(integration.coarseLines, clock.integrationOf(program.maxFrameTimeUs).coarseLines);
    const std::int32_t timeUs = clock.timeOf(integration);
    if (!manual.gain)
        digital = quantise(digitalGain_, static_cast<float>(total / (std::max(timeUs, 1) * double{analog.gain})));

    exposure.exposure_time_us = timeUs;
    exposure.analog_gain = analog.gain;
    exposure.digital_gain = digital.gain;
    const std::uint16_t shortestFrameLines = clock.integrationOf(program.minFrameTimeUs).coarseLines;
    return {.fine_integration = integration.finePixels,
            .coarse_integration = integration.coarseLines,
            .analog_gain_code = saturate<std::uint16_t>(analog.code),
            .digital_gain_code = saturate<std::uint16_t>(digital.code),
            .frame_length = clock.frameLengthFor(std::max(integration.coarseLines, shortestFrameLines))};
}

} // namespace qv::aiq::ae

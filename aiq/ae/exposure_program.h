// The exposure program: how a total exposure is shared between exposure time and gain.
//
// As the scene darkens, time and gain take turns: time grows to the first knee, gain to the first knee, time to the
// second knee, gain to the second knee, and then both together to their maxima. Digital gain comes last. The knees
// trade motion blur against noise.
#pragma once

#include "aiq/ae/sensor_clock.h"

#include <qv/aiq.h>

#include <cstdint>
#include <optional>

namespace qv::aiq::ae {

/// Times and gains are positive.
struct ExposureProgram {
    std::int32_t minTimeUs = 66;
    std::int32_t firstKneeTimeUs = 10000;
    std::int32_t secondKneeTimeUs = 25000;
    std::int32_t maxTimeUs = 66666;
    std::int32_t minFrameTimeUs = 33333;
    std::int32_t maxFrameTimeUs = 66666;
    float minAnalogGain = 1;
    float maxAnalogGain = 16;
    float firstKneeGain = 2;
    float secondKneeGain = 4;
    float minDigitalGain = 1;
    float maxDigitalGain = 4;

    /// Narrows the times to a manual time, or else to the caller's bounds (which may be null), and to whole lines.
    void boundTimes(std::optional<std::int32_t> manualTimeUs, const qv_aiq_exposure_bounds* bounds,
                    const std::optional<SensorClock>& clock);

    /// Narrows the gains to a manual gain of 1 or more, or else to the caller's ISO bounds.
    void boundGains(std::optional<float> manualGain, const qv_aiq_exposure_bounds* bounds, int baseIso);

    /// Pulls the time knees in, so that a moving scene gets gain instead of blur.
    void adaptToMotion(int motionPercent);

    /// Sets the time, both gains and the total of `exposure`.
    void split(std::int32_t total, qv_aiq_exposure& exposure) const;

    /// Brings time and gain within their limits. What one loses the other makes up, as far as it can and may.
    void limit(qv_aiq_exposure& exposure, bool timeIsFixed) const;
};

/// Makes the time a whole number of the light's flicker periods, and the analog gain make up for it. Returns false,
/// with nothing changed, unless the mains is known and the time is longer than one period.
bool makeFlickerFree(qv_aiq_exposure& exposure, std::uint32_t flickerMode, std::int32_t previousTimeUs);

} // namespace qv::aiq::ae

/*
 * Turns one total exposure into a time, an analog gain and a digital gain, within limits that are
 * first narrowed to the caller's wishes. The bounding methods leave minimum, first knee, second
 * knee and maximum in rising order, and split() and limit() rely on that order. split() works from
 * the knees and the maxima alone, so limit() has to follow it to enforce the minima and the
 * digital maximum. makeFlickerFree() trades time for gain on an exposure that is already split,
 * and a later split() would overwrite its result.
 */
#include "aiq/ae/exposure_program.h"

#include "aiq/ae/fixed_point.h"
#include "common/numeric.h"

#include <algorithm>

namespace qv::aiq::ae {

namespace {

// At this motion or more the second time knee lands where the first one stood before it was pulled
// in.
constexpr int kMotionThatMergesKnees = 33;
constexpr int kMotionThatHalvesFirstKnee = 25;

// Lamps flicker at twice the mains frequency: 1/100 s and 1/120 s.
constexpr std::int32_t kPeriodAt50HzUs = 10000;
constexpr std::int32_t kPeriodAt60HzUs = 8333;

void replaceIfSet(std::int32_t& value, std::int32_t bound)
{
    // Zero or a negative bound means that the caller has set none, and the program's own value
    // stays.
    if (bound > 0)
        value = bound;
}

/// Puts two knees in order between their limits. Where the limits cross, the upper one wins.
template <typename T>
void orderKnees(T& lowest, T& first, T& second, T highest)
{
    lowest = std::min(lowest, highest);
    first = std::max(first, lowest);
    second = std::min(std::max(second, first), highest);
    // Needed when the upper limit has just cut the second knee. With knees of 25000 and 10000
    // under a maximum of 20000, the second becomes 25000, then 20000, and this line brings the
    // first down to 20000 as well.
    first = std::min(first, second);
}

/// The gain as a tuning could hold it.
float onTuningScale(float gain)
{
    // The floor of one step, 1/65536, keeps a tiny gain from becoming zero, since gains are
    // divided by later.
    return fromQ16(std::max(toQ16(gain), 1));
}

/// Whether to go to the next whole period rather than the one below. The gain must have room to fall, and a time that
/// is already there stays a little longer, so that it does not toggle.
bool roundsUp(const qv_aiq_exposure& exposure, std::int32_t periodUs, std::int32_t previousTimeUs)
{
    const std::int32_t tenths = exposure.exposure_time_us % periodUs * 10 / periodUs;
    // Going from 0.9 of a period to a whole one lengthens the time by at most 10/9, so a gain of
    // 1.1111112 can make up for it without falling below 1. The 1.25 below is 10/8 for the same
    // reason.
    if (tenths >= 9 && exposure.analog_gain >= 1.1111112f)
        return true;
    // With a period of 10000, a time of 18000 returns to 20000 if the previous time was 20000 and
    // the gain allows it; otherwise it drops to 10000.
    const bool wasAbove = previousTimeUs > exposure.exposure_time_us && previousTimeUs % periodUs == 0;
    return tenths >= 8 && exposure.analog_gain >= 1.25f && wasAbove;
}

} // namespace

void ExposureProgram::boundTimes(std::optional<std::int32_t> manualTimeUs, const qv_aiq_exposure_bounds* bounds,
                                 const std::optional<SensorClock>& clock)
{
    if (manualTimeUs) {
        // With both ends equal, orderKnees() below moves both time knees onto the manual time too.
        minTimeUs = maxTimeUs = maxFrameTimeUs = *manualTimeUs;
    } else if (bounds) {
        replaceIfSet(minTimeUs, bounds->min_exposure_time_us);
        replaceIfSet(maxTimeUs, bounds->max_exposure_time_us);
        replaceIfSet(minFrameTimeUs, bounds->min_frame_time_us);
        replaceIfSet(maxFrameTimeUs, bounds->max_frame_time_us);
    }
    if (clock) {
        minFrameTimeUs = clock->timeOf(clock->integrationOf(minFrameTimeUs));
        // A manual time is all integration: the frame grows by the margin instead.
        if (!manualTimeUs)
            maxFrameTimeUs = clock->longestTimeInFrame(maxFrameTimeUs);
    }
    // Rounding to the clock or a short manual time can leave the minimum above the maximum. A
    // manual 10000 pulls the default minimum of 33333 down to 10000.
    minFrameTimeUs = std::min(minFrameTimeUs, maxFrameTimeUs);
    orderKnees(minTimeUs, firstKneeTimeUs, secondKneeTimeUs, maxTimeUs);
}

void ExposureProgram::boundGains(std::optional<float> manualGain, const qv_aiq_exposure_bounds* bounds, int baseIso)
{
    // A manual gain below 1 is ignored, and the ISO bounds apply as if it were absent.
    if (manualGain && *manualGain >= 1) {
        minAnalogGain = maxAnalogGain = onTuningScale(*manualGain);
        minDigitalGain = maxDigitalGain = 1;
    } else if (bounds) {
        // ISO becomes gain relative to the base: a bound of 400 over a base of 100 is a gain of 4.
        if (bounds->min_iso > 0)
            minAnalogGain = onTuningScale(static_cast<float>(bounds->min_iso) / static_cast<float>(baseIso));
        if (bounds->max_iso > 0)
            maxAnalogGain = onTuningScale(static_cast<float>(bounds->max_iso) / static_cast<float>(baseIso));
    }
    minDigitalGain = std::min(minDigitalGain, maxDigitalGain);
    orderKnees(minAnalogGain, firstKneeGain, secondKneeGain, maxAnalogGain);
}

void ExposureProgram::adaptToMotion(int motionPercent)
{
    // The product is formed in 64 bits because a long time multiplied by the percentage may not
    // fit in 32.
    const auto share = [motionPercent](std::int64_t timeUs, int fullMotion) {
        return static_cast<std::int32_t>(timeUs * std::min(motionPercent, fullMotion) / fullMotion);
    };
    // The second knee goes first, as its gap is measured from the first knee before that moves. At
    // 20 percent motion the default 25000 loses 15000 * 20 / 33 = 9090 and becomes 15910; the
    // first knee then loses 5000 * 20 / 25 = 4000 and becomes 6000.
    secondKneeTimeUs -= share(secondKneeTimeUs - firstKneeTimeUs, kMotionThatMergesKnees);
    firstKneeTimeUs = std::max(minTimeUs, firstKneeTimeUs - share(firstKneeTimeUs / 2, kMotionThatHalvesFirstKnee));
    secondKneeTimeUs = std::max(secondKneeTimeUs, firstKneeTimeUs);
}

void ExposureProgram::split(std::int32_t total, qv_aiq_exposure& exposure) const
{
    const auto set = [&](double timeUs, double analogGain, double digitalGain = 1) {
        exposure.exposure_time_us = saturate<std::int32_t>(timeUs);
        exposure.analog_gain = static_cast<float>(analogGain);
        exposure.digital_gain = static_cast<float>(digitalGain);
        exposure.total_exposure = total;
    };
    const double wanted = total;
    const double firstTime = firstKneeTimeUs;
    const double secondTime = secondKneeTimeUs;
    const double longestTime = std::min(maxTimeUs, maxFrameTimeUs);
    const double secondKneeTotal = secondTime * secondKneeGain;
    const double maxAnalogTotal = longestTime * maxAnalogGain;

    // With the default program, 8000 gives 8000 us at gain 1, 15000 gives 10000 us at 1.5, 40000
    // gives 20000 us at 2, and 80000 gives 25000 us at 3.2. From 1066656 on, time and analog gain
    // stand at their maxima and digital gain takes the rest, uncapped until limit() runs.
    if (wanted <= firstTime) {
        set(wanted, 1);
    } else if (total <= rounded(firstTime * firstKneeGain)) {
        set(firstTime, wanted / firstTime);
    } else if (total <= rounded(secondTime * firstKneeGain)) {
        set(rounded(wanted / firstKneeGain), firstKneeGain);
    } else if (total <= rounded(secondKneeTotal)) {
        set(secondTime, wanted / secondTime);
    } else if (total >= rounded(maxAnalogTotal)) {
        set(longestTime, maxAnalogGain, wanted / maxAnalogTotal);
    } else {
        // The time moves linearly from the second knee to the longest as the total does. The
        // branches above guarantee that the divisor is positive. By default, 500000 gives 42241 us
        // and a gain of about 11.84.
        const double blend = (secondTime * (maxAnalogTotal - wanted) + longestTime * (wanted - secondKneeTotal)) /
                             (maxAnalogTotal - secondKneeTotal);
        // The gain is computed from the whole microseconds, so time times gain still meets the
        // total; at least 1 keeps the division defined.
        const std::int32_t timeUs = std::max(saturate<std::int32_t>(blend), 1);
        set(timeUs, wanted / timeUs);
    }
}

void ExposureProgram::limit(qv_aiq_exposure& exposure, bool timeIsFixed) const
{
    const double minGain = double{minAnalogGain} * minDigitalGain;
    const double maxGain = double{maxAnalogGain} * maxDigitalGain;

    // The gain makes up for the limits of the time, and then the time for the limits of the gain.
    const std::int32_t wantedTimeUs = exposure.exposure_time_us;
    // std::clamp needs its lower limit not to exceed the upper one, which boundTimes() ensures.
    std::int32_t timeUs = std::clamp(wantedTimeUs, minTimeUs, maxTimeUs);
    const double wantedGain = double{exposure.analog_gain} * exposure.digital_gain * wantedTimeUs / timeUs;
    const double gain = std::clamp(wantedGain, minGain, maxGain);
    // A clipped gain is handed back to the time: 20000 us at a wanted gain of 8, with a limit of
    // 4, becomes 40000 us. A fixed time leaves the difference uncorrected.
    if (gain != wantedGain && !timeIsFixed)
        timeUs = std::clamp(saturate<std::int32_t>(timeUs * wantedGain / gain), minTimeUs, maxTimeUs);

    exposure.exposure_time_us = timeUs;
    // Digital gain stays at its minimum until analog gain is used up. With a maximum analog gain
    // of 16, a gain of 32 becomes 16 times 2.
    if (gain <= double{minDigitalGain} * maxAnalogGain) {
        exposure.analog_gain = static_cast<float>(gain / minDigitalGain);
        exposure.digital_gain = minDigitalGain;
    } else {
        exposure.analog_gain = maxAnalogGain;
        exposure.digital_gain = std::min(static_cast<float>(gain / maxAnalogGain), maxDigitalGain);
    }
}

bool makeFlickerFree(qv_aiq_exposure& exposure, std::uint32_t flickerMode, std::int32_t previousTimeUs)
{
    if (flickerMode != QV_AIQ_FLICKER_50HZ && flickerMode != QV_AIQ_FLICKER_60HZ)
        return false;
    const std::int32_t periodUs = flickerMode == QV_AIQ_FLICKER_50HZ ? kPeriodAt50HzUs : kPeriodAt60HzUs;
    const std::int32_t timeUs = exposure.exposure_time_us;
    if (timeUs <= periodUs)
        return false;

    // At 50 Hz, 25000 us holds two whole periods and five tenths, so it becomes 20000 us and the
    // analog gain rises by a factor of 1.25.
    const std::int64_t periods = timeUs / periodUs + (roundsUp(exposure, periodUs, previousTimeUs) ? 1 : 0);
    exposure.exposure_time_us = saturate<std::int32_t>(periods * periodUs);
    exposure.analog_gain *= static_cast<float>(timeUs) / static_cast<float>(exposure.exposure_time_us);
    return true;
}

} // namespace qv::aiq::ae

/*
 * Converts exposure times in microseconds into whole lines plus leftover pixels and back, using
 * one sensor's timing. A SensorClock comes only from of(), which turns away timings that the later
 * divisions could not use. Both directions go through a pixel count, so line_length and
 * pixel_clock_mhz are the scale they share. The longest time in a frame and the frame length for
 * an integration set aside the same coarse margin.
 */
#include "aiq/ae/sensor_clock.h"

#include "aiq/ae/fixed_point.h"
#include "common/numeric.h"

#include <algorithm>

namespace qv::aiq::ae {

namespace {

/// The share of a line beyond which a time goes up to the next line. Short times round down more readily: there, one
/// line more is a large overexposure.
double roundUpShare(std::int64_t lines)
{
    if (lines <= 1)
        return 0.95;
    // From 2 to 9 lines the share falls by 0.05 a line: 0.9 at 2, 0.55 at 9.
    return lines < 10 ? static_cast<double>(10 - lines) * 0.05 + 0.5 : 0.5;
}

} // namespace

std::optional<SensorClock> SensorClock::of(const qv_aiq_sensor_timing* timing)
{
    // The negated comparison refuses a clock that is NaN as well.
    if (!timing || !(timing->pixel_clock_mhz > 0))
        return std::nullopt;
    const SensorClock clock(*timing);
    // A line length of 0 gives a readout of 0 and ends here, before integrationOf could divide by
    // it.
    if (clock.readoutUs() < 1)
        return std::nullopt;
    return clock;
}

Integration SensorClock::integrationOf(std::int32_t timeUs) const
{
    // One megahertz is one pixel per microsecond: 1000 us at 100 MHz are 100000 pixels, or 50
    // lines of 2000.
    const std::int64_t pixels = saturate<std::uint32_t>(timeUs * double{timing_.pixel_clock_mhz});
    std::int64_t lines = std::max<std::int64_t>(pixels / timing_.line_length, timing_.min_coarse_integration);
    // Negative if the minimum line count is more than the time asked for; the clamp below then
    // gives the least fine part.
    const std::int64_t rest = pixels - lines * timing_.line_length;
    // With adjustable fine pixels the rest goes there instead. Without them both bounds of the
    // clamp are equal, so it does no harm that `rest` is out of date after the extra line.
    if (!fineIsAdjustable() && rest > rounded(timing_.line_length * roundUpShare(lines)))
        ++lines;
    const auto fine = std::clamp<std::int64_t>(rest, timing_.min_fine_integration, maxFinePixels());
    return {saturate<std::uint16_t>(lines), static_cast<std::uint16_t>(fine)};
}

std::int32_t SensorClock::timeOf(Integration integration) const
{
    return timeOfPixels(std::int64_t{integration.coarseLines} * timing_.line_length + integration.finePixels);
}

std::int32_t SensorClock::longestTimeInFrame(std::int32_t frameTimeUs) const
{
    Integration longest = integrationOf(frameTimeUs);
    longest.coarseLines = saturate<std::uint16_t>(longest.coarseLines - timing_.coarse_integration_margin);
    return std::max(timeOf(longest), 1);
}

std::uint16_t SensorClock::frameLengthFor(std::uint16_t coarseLines) const
{
    return saturate<std::uint16_t>(coarseLines + timing_.coarse_integration_margin);
}

std::int32_t SensorClock::timeStepUs() const
{
    const std::int64_t shortest =
        std::int64_t{timing_.min_coarse_integration} * timing_.line_length + timing_.min_fine_integration;
    // At 100 MHz one pixel is 0.01 us, so the difference of the truncated times is mostly 0 and
    // the result 1.
    const std::int64_t step = fineIsAdjustable() ? 1 : timing_.line_length;
    return std::max(timeOfPixels(shortest + step) - timeOfPixels(shortest), 1);
}

std::int32_t SensorClock::readoutUs() const
{
    return timeOfPixels(std::int64_t{timing_.frame_length - timing_.vertical_blanking} * timing_.line_length);
}

std::int32_t SensorClock::timeOfPixels(std::int64_t pixels) const
{
    return truncated(static_cast<double>(pixels) / timing_.pixel_clock_mhz);
}

int SensorClock::maxFinePixels() const
{
    // If the margin leaves less than the minimum, the minimum is the maximum too. That keeps the
    // clamp's bounds in order and makes fineIsAdjustable false.
    return std::max<int>(timing_.line_length - timing_.fine_integration_margin, timing_.min_fine_integration);
}

} // namespace qv::aiq::ae

/*
 * Chooses the saturation factor from one of two sources. An enabled table wins and is interpolated
 * by scene brightness; otherwise the analog gain is placed on a curve that ends at the sensor's
 * highest gain.
 */
#include "aiq/pa/brightness_factor.h"

#include <algorithm>
#include <cmath>

namespace qv::aiq::pa {
namespace {

using Point = tuning::SaturationRecord::Point;

/// The points may come in any order.
int percentFromTable(std::span<const Point> points, std::int32_t brightness)
{
    const Point* below = nullptr;
    const Point* above = nullptr;
    for (const Point& point : points) {
        // Strict comparisons keep the first of several points with the same brightness.
        if (point.brightness <= brightness && (!below || point.brightness > below->brightness))
            below = &point;
        if (point.brightness >= brightness && (!above || point.brightness < above->brightness))
            above = &point;
    }
    if (!above)
        return below ? below->factorPercent : 100;
    // An exact match returns here, so below and above differ in brightness in the division that
    // follows. Points 100 at 80% and 200 at 100% give step 32 and 90% for a brightness of 150.
    if (!below || above->brightness == brightness)
        return above->factorPercent;
    const int step = (brightness - below->brightness) * 64 / (above->brightness - below->brightness);
    return (below->factorPercent * 64 + step * (above->factorPercent - below->factorPercent)) >> 6;
}

float highestAnalogGain(const std::optional<tuning::AnalogGainModel>& model)
{
    // The last entry is taken as the highest, so the table and the segments must ascend in gain.
    if (model && !model->table.empty())
        return static_cast<float>(model->table.back().gainQ16) / 65536;
    if (model && !model->segments.empty())
        return static_cast<float>(model->segments.back().gainLimitQ16) / 65536;
    return 16;
}

float factorFromGain(float gain, float highestGain)
{
    constexpr float kNeutralGain = 4;
    constexpr float kAtUnityGain = 1.1F;
    constexpr float kAtHighestGain = 0.8F;
    if (gain < kNeutralGain)
        return std::lerp(kAtUnityGain, 1.0F, std::max(gain - 1, 0.0F) / (kNeutralGain - 1));
    // NaN fails the comparison above and ends here. A highest gain of 4 would make the divisor 0.
    if (std::isnan(gain) || highestGain == kNeutralGain)
        return 1;
    // With a highest gain of 16, a gain of 10 is halfway and gives 0.9.
    return std::lerp(1.0F, kAtHighestGain, (std::min(gain, highestGain) - kNeutralGain) / (highestGain - kNeutralGain));
}

} // namespace

float brightnessFactor(const tuning::CalibrationSet& calibration, std::int32_t brightness,
                       const qv_aiq_exposure* exposure)
{
    if (brightness == 0)
        return 1;
    if (const auto& table = calibration.records.saturation; table && table->enabled)
        return static_cast<float>(percentFromTable(table->points, brightness)) / 100;
    return exposure ? factorFromGain(exposure->analog_gain, highestAnalogGain(calibration.cmc.analogGain)) : 1;
}

} // namespace qv::aiq::pa

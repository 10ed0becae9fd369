/*
 * Shifts a white point so that greys keep part of a tuned tint. preferenceAt() interpolates the
 * table by temperature, percentAt() then interpolates the strength by brightness, and
 * preferredWhite() mixes the measured white with the fully tinted one.
 */
#include "aiq/awb/preferred_cast.h"

#include <algorithm>

namespace qv::aiq::awb {
namespace {

constexpr float kMinChannel = 0.05F;

/// Linear interpolation in 256 steps, rounding down.
class Steps {
public:
    Steps() = default;
    Steps(std::int64_t value, std::int64_t from, std::int64_t to) : taken_((value - from) * 256 / (to - from)) {}

    // For 3500 between 3000 and 5000, `taken_` is 64, so 40 to 80 gives (10240 + 64 * 40) >> 8 =
    // 50. A default Steps returns `from` unchanged.
    std::int64_t between(std::int64_t from, std::int64_t to) const { return (from * 256 + taken_ * (to - from)) >> 8; }

private:
    std::int64_t taken_ = 0;
};

struct Preference {
    Point tint;
    std::int64_t lowBrightness = 0;
    std::int64_t highBrightness = 0;
    std::int64_t lowPercent = 0;
    std::int64_t highPercent = 0;

    std::int64_t percentAt(std::int64_t brightness) const
    {
        // With this test and the next, Steps is reached only when low < brightness < high, so it
        // never divides by zero.
        if (brightness >= highBrightness)
            return highPercent;
        if (brightness <= lowBrightness)
            return lowPercent;
        return Steps(brightness, lowBrightness, highBrightness).between(lowPercent, highPercent);
    }
};

Preference interpolated(const Record::Preference& warm, const Record::Preference& cool, Steps steps = {})
{
    const auto ratio = [&](std::int64_t warmQ10, std::int64_t coolQ10) {
        // Six more fraction bits limit what rounding down loses: halfway from 1024 to 1280 is
        // 73728 / 65536 = 1.125.
        return static_cast<float>(steps.between(warmQ10 << 6, coolQ10 << 6)) / 65536;
    };
    return {{ratio(warm.target.redQ10, cool.target.redQ10), ratio(warm.target.blueQ10, cool.target.blueQ10)},
            steps.between(warm.lowBrightness, cool.lowBrightness),
            steps.between(warm.highBrightness, cool.highBrightness),
            steps.between(warm.lowStrengthPercent, cool.lowStrengthPercent),
            steps.between(warm.highStrengthPercent, cool.highStrengthPercent)};
}

Preference preferenceAt(std::span<const Record::Preference> table, std::uint32_t cct)
{
    if (cct >= table.back().cct)
        return interpolated(table.back(), table.back());
    if (cct <= table.front().cct)
        return interpolated(table.front(), table.front());
    const auto cool = std::ranges::find_if(table, [cct](const Record::Preference& entry) { return cct <= entry.cct; });
    const auto warm = cool - 1;
    // Both ends are handled above, so `warm` exists and its temperature is below `cool`'s.
    return interpolated(*warm, *cool, Steps(cct, warm->cct, cool->cct));
}

} // namespace

Point preferredWhite(std::span<const Record::Preference> table, const Point& white, std::uint32_t cct,
                     std::int32_t brightness, const Matrix3& inverse)
{
    const Preference preference = preferenceAt(table, cct);
    const float strength = static_cast<float>(std::min<std::int64_t>(preference.percentAt(brightness), 100)) * 0.01F;
    // The floor keeps the green divisor and both ratios above zero.
    const Point sensorTint = transform(inverse, preference.tint).atLeast(kMinChannel).ratios();
    // For white (0.5, 0.6) and tint (1.25, 0.75) the tinted white is (0.4, 0.8); at 80 % the
    // result is (0.48, 0.64).
    const Point preferred = mix(white, strength, balanced(white, sensorTint));
    return isPossibleColor(preferred) ? preferred : white;
}

} // namespace qv::aiq::awb

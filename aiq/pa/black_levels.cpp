/*
 * Estimates the four black levels for an exposure from a loose list of measurements.
 * blackLevelsFor calls atNearestTime for the closest time on either side of the wanted one. Each
 * call interpolates by gain among the entries of that single time, and the two results are then
 * interpolated by time. Since each time is handled on its own, the measurements need not form a
 * full grid.
 */
#include "aiq/pa/black_levels.h"

#include "common/numeric.h"

namespace qv::aiq::pa {
namespace {

using tuning::BlackLevel;

enum class Side { Below, Above };

/// The closest value on one side of `wanted`, which itself lies on both.
class Nearest {
public:
    // Starting at the far end lets the first value on the right side be accepted, whatever it is.
    Nearest(std::uint32_t wanted, Side side) : wanted_(wanted), side_(side), best_(side == Side::Below ? 0 : UINT32_MAX)
    {
    }

    /// True when `value` is the closest so far, or as close.
    bool offer(std::uint32_t value)
    {
        // Both sides accept a value equal to the wanted one, and a later duplicate replaces an
        // earlier one.
        const bool between =
            side_ == Side::Below ? value <= wanted_ && value >= best_ : value >= wanted_ && value <= best_;
        if (between)
            best_ = value;
        return between;
    }

    /// The far end of the range until a value was taken.
    std::uint32_t best() const { return best_; }

private:
    std::uint32_t wanted_;
    Side side_;
    std::uint32_t best_;
};

/// `position` lies between the two.
BlackLevels interpolate(std::uint32_t from, const BlackLevels& atFrom, std::uint32_t to, const BlackLevels& atTo,
                        std::uint32_t position)
{
    // An exact match yields the same point on both sides, and the division below would then be by
    // zero.
    if (from == to)
        return atTo;
    BlackLevels levels{};
    for (std::size_t i = 0; i < levels.size(); ++i) {
        // Halfway between levels 16384 and 16640 the change is 128, which gives 16512.
        const float change = static_cast<float>(position - from) * static_cast<float>(atTo[i] - atFrom[i]) /
                             static_cast<float>(to - from);
        levels[i] = saturate<std::uint16_t>(static_cast<float>(atFrom[i]) + change);
    }
    return levels;
}

/// The levels at `gainQ16`, from the measurements at the nearest time on one side.
std::optional<BlackLevel> atNearestTime(std::span<const BlackLevel> measurements, Nearest time, std::uint32_t gainQ16)
{
    for (const BlackLevel& entry : measurements)
        time.offer(entry.exposureTimeUs);

    Nearest gainBelow(gainQ16, Side::Below);
    Nearest gainAbove(gainQ16, Side::Above);
    const BlackLevel* below = nullptr;
    const BlackLevel* above = nullptr;
    for (const BlackLevel& entry : measurements) {
        // With no time on this side, best is still the far end. No entry can match it, since that
        // entry would have been taken above, so the result is empty.
        if (entry.exposureTimeUs != time.best())
            continue;
        if (gainBelow.offer(entry.analogGainQ16))
            below = &entry;
        if (gainAbove.offer(entry.analogGainQ16))
            above = &entry;
    }
    if (below && above) {
        return BlackLevel{
            below->exposureTimeUs, gainQ16,
            interpolate(below->analogGainQ16, below->levelsQ8, above->analogGainQ16, above->levelsQ8, gainQ16)};
    }
    const BlackLevel* only = below ? below : above;
    return only ? std::optional(*only) : std::nullopt;
}

} // namespace

BlackLevels blackLevelsFor(std::span<const BlackLevel> measurements, const qv_aiq_exposure& exposure)
{
    const auto timeUs = saturate<std::uint32_t>(exposure.exposure_time_us);
    const auto gainQ16 = saturate<std::uint32_t>(exposure.analog_gain * 65536);
    const auto shorter = atNearestTime(measurements, {timeUs, Side::Below}, gainQ16);
    const auto longer = atNearestTime(measurements, {timeUs, Side::Above}, gainQ16);
    if (shorter && longer)
        return interpolate(shorter->exposureTimeUs, shorter->levelsQ8, longer->exposureTimeUs, longer->levelsQ8,
                           timeUs);
    return shorter.value_or(longer.value_or(BlackLevel{})).levelsQ8;
}

} // namespace qv::aiq::pa

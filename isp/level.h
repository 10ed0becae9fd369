// A user's level, from -128 to 127, as a factor.
#pragma once

#include <cstdint>

namespace qv::isp {

/// The factor is 1 at level 0, and changes evenly from there to each end.
struct LevelScale {
    float changeAtLowest;
    float changeAtHighest;

    constexpr float operator()(std::int8_t level) const
    {
        const auto steps = static_cast<float>(level);
        return level < 0 ? 1 - changeAtLowest * steps / 128 : 1 + changeAtHighest * steps / 127;
    }
};

constexpr LevelScale kFifthToFivefold{-0.8f, 4};
constexpr LevelScale kFivefoldToFifth{4, -0.8f};
constexpr LevelScale kThirdToThreefold{-0.667f, 2};
constexpr LevelScale kHalfToDouble{-0.5f, 1};
constexpr LevelScale kNothingToFivefold{-1, 4};
constexpr LevelScale kFivefoldToQuarter{4, -0.75f};

} // namespace qv::isp

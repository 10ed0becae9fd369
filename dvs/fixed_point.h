// The ISP's number formats. Both conversions round half to even.
#pragma once

#include "common/numeric.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace qv::dvs {

inline constexpr int kCoefficientOne = 1 << 13;
inline constexpr int kCoordinateBits = 10;
inline constexpr int kCoordinateOne = 1 << kCoordinateBits;
inline constexpr float kStatisticsUnit = 0x1p-27f;

/// A filter coefficient: -1 to just below 1.
inline std::int16_t toQ13(double value)
{
    const auto steps = saturate<int>(std::nearbyint(value * kCoefficientOne));
    return static_cast<std::int16_t>(std::clamp(steps, -kCoefficientOne, kCoefficientOne - 1));
}

/// A source coordinate: 0 to just below 8192 pixels.
inline std::uint32_t toQ10(float pixels)
{
    constexpr std::uint32_t kLargest = 0x7FFFFF;
    return std::min(saturate<std::uint32_t>(std::nearbyint(pixels * kCoordinateOne)), kLargest);
}

} // namespace qv::dvs

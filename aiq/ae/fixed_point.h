// The fixed-point scales of the AE tuning, and AE's way of rounding.
#pragma once

#include "common/numeric.h"

#include <cstdint>

namespace qv::aiq::ae {

constexpr float fromQ16(std::int64_t value)
{
    return static_cast<float>(value) / 65536;
}

constexpr std::int32_t toQ16(float value)
{
    return saturate<std::int32_t>(value * 65536);
}

/// The factor is a shade above 2^-15. Tunings are made for it.
constexpr float fromQ15(std::uint16_t value)
{
    return value * 3.0518e-05f;
}

constexpr std::int32_t truncated(double value)
{
    return saturate<std::int32_t>(value);
}

/// Halves go up. A negative value ends up nearer to zero than true rounding would put it.
constexpr std::int32_t rounded(double value)
{
    return truncated(value + 0.5);
}

} // namespace qv::aiq::ae

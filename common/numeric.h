// Conversions between number types that are defined for every input.
#pragma once

#include <concepts>
#include <limits>
#include <utility>

namespace qv {

/// `value`, or the end of To's range that is nearest to it.
template <std::integral To, std::integral From>
constexpr To saturate(From value)
{
    using Limits = std::numeric_limits<To>;
    if (std::cmp_less(value, Limits::min()))
        return Limits::min();
    if (std::cmp_greater(value, Limits::max()))
        return Limits::max();
    return static_cast<To>(value);
}

/// `value` truncated toward zero and held within To's range. NaN gives 0.
template <std::integral To, std::floating_point From>
constexpr To saturate(From value)
{
    using Limits = std::numeric_limits<To>;
    if (value >= static_cast<From>(Limits::max()))
        return Limits::max();
    if (value > static_cast<From>(Limits::min()))
        return static_cast<To>(value);
    return value <= static_cast<From>(Limits::min()) ? Limits::min() : To{0};
}

} // namespace qv

/*
 * Checks that saturate clamps to the target's range, truncates fractions towards zero and turns
 * NaN into 0.
 */
#include "common/numeric.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

namespace qv {
namespace {

TEST(Saturate, HoldsEveryValueWithinRange)
{
    EXPECT_EQ(saturate<std::uint16_t>(-1), 0);
    EXPECT_EQ(saturate<std::int8_t>(200u), 127);
    EXPECT_EQ(saturate<std::int32_t>(-2.9f), -2);
    // This is 2^31, one more than INT32_MAX.
    EXPECT_EQ(saturate<std::int32_t>(2147483648.0f), INT32_MAX);
    EXPECT_EQ(saturate<std::int32_t>(-INFINITY), INT32_MIN);
    EXPECT_EQ(saturate<std::int32_t>(NAN), 0);
}

} // namespace
} // namespace qv

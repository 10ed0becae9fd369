// Small numeric building blocks that the 3A algorithms share.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace qv {

/// Correlated colour temperature in kelvin of a CIE 1931 chromaticity, by Robertson's method. At least 1667;
/// 100000 beyond the isotherm of infinite temperature, and anything larger just before it.
std::uint32_t cctFromXy(float x, float y);

/// The same by McCamy's cubic, which holds only near the locus between about 2800 and 6500 K.
std::uint32_t cctFromXyMcCamy(float x, float y);

/// The red, green and blue gains that make a white point neutral; the smallest is exactly 1. The ratios must be above
/// 0.
std::array<float, 3> wbGainsFromRatios(float redOverGreen, float blueOverGreen);

/// Where a value lies in a table: between two entries, whose weights sum to 1.
struct TablePosition {
    std::uint32_t lower = 0;
    std::uint32_t upper = 0;
    float lowerWeight = 1;
    float upperWeight = 0;
};

/// `xs` ascends. Outside the table both entries are the nearest end.
TablePosition locateInTable(std::span<const std::int32_t> xs, std::int32_t x);

/// Piecewise-linear look-up, truncated toward zero and constant outside the table. An empty table gives 0.
std::int32_t interpolateTable(std::span<const std::int32_t> xs, std::span<const std::int32_t> ys, std::int32_t x);

/// Row-major.
using Matrix3 = std::array<float, 9>;

inline constexpr Matrix3 kIdentityMatrix{1, 0, 0, 0, 1, 0, 0, 0, 1};

/// Never fails: the determinant is kept at least 1e-6 away from zero.
Matrix3 invertMatrix3(const Matrix3& matrix);

/// The value of the given rank (0 is the smallest). `work` is at least as long as `values`; rank < values.size().
std::int32_t selectKth(std::span<const std::int32_t> values, std::span<std::int32_t> work, std::size_t rank);

/// 0 up to `low`, 1 from `high`, linear between.
constexpr float rampUp(float x, float low, float high)
{
    if (x <= low)
        return 0;
    return x < high ? (x - low) / (high - low) : 1;
}

/// 1 up to `low`, 0 from `high`, linear between.
constexpr float rampDown(float x, float low, float high)
{
    return 1 - rampUp(x, low, high);
}

/// Rises from 0 to 1, stays there, and falls back to 0.
constexpr float trapezoid(float x, float riseStart, float riseEnd, float fallStart, float fallEnd)
{
    if (x <= riseStart || x < riseEnd)
        return rampUp(x, riseStart, riseEnd);
    return rampDown(x, fallStart, fallEnd);
}

} // namespace qv

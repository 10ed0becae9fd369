/*
 * Checks the colour temperature formulas, table interpolation, white balance gains, matrix inverse
 * and ramps against independently known results. For the temperatures it weights Planck's law with
 * the observer table to get the xy of a black body, and expects the temperature it started from.
 * The remaining cases are small enough to work out by hand, and many sit on a limit: ends of
 * tables, zero widths, a singular matrix.
 */
#include "common/maths.h"
#include "sim/camera/colour.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

/// The CIE 1931 standard observer from 380 to 770 nm. The analytic fit that the simulator uses for it is too coarse
/// here: it moves a black body of 2500 K by 1.2%.
// clang-format off
constexpr struct { double x, y, z; } kObserver[] = {
    {0.0014, 0.0000, 0.0065}, {0.0042, 0.0001, 0.0200}, {0.0143, 0.0004, 0.0678}, {0.0435, 0.0012, 0.2074},
    {0.1344, 0.0040, 0.6456}, {0.2839, 0.0116, 1.3856}, {0.3483, 0.0230, 1.7471}, {0.3362, 0.0380, 1.7721},
    {0.2908, 0.0600, 1.6692}, {0.1954, 0.0910, 1.2876}, {0.0956, 0.1390, 0.8129}, {0.0320, 0.2080, 0.4652},
    {0.0049, 0.3230, 0.2720}, {0.0093, 0.5030, 0.1582}, {0.0633, 0.7100, 0.0783}, {0.1655, 0.8620, 0.0422},
    {0.2904, 0.9540, 0.0203}, {0.4335, 0.9950, 0.0088}, {0.5945, 0.9950, 0.0039}, {0.7621, 0.9520, 0.0021},
    {0.9163, 0.8700, 0.0016}, {1.0263, 0.7570, 0.0011}, {1.0622, 0.6310, 0.0008}, {1.0026, 0.5030, 0.0003},
    {0.8545, 0.3810, 0.0002}, {0.6424, 0.2650, 0.0001}, {0.4479, 0.1750, 0.0000}, {0.2835, 0.1070, 0.0000},
    {0.1649, 0.0610, 0.0000}, {0.0874, 0.0320, 0.0000}, {0.0468, 0.0170, 0.0000}, {0.0227, 0.0082, 0.0000},
    {0.0114, 0.0041, 0.0000}, {0.0058, 0.0021, 0.0000}, {0.0029, 0.0010, 0.0000}, {0.0014, 0.0005, 0.0000},
    {0.0007, 0.0002, 0.0000}, {0.0003, 0.0001, 0.0000}, {0.0002, 0.0001, 0.0000}, {0.0001, 0.0000, 0.0000},
};
// clang-format on

sim::CieXy blackBodyXy(double kelvin)
{
    double x = 0, y = 0, z = 0;
    // The table holds no wavelengths. Its 40 rows are 10 nm apart and must stay in order, from 380
    // to 770 nm.
    double wavelengthNm = 380;
    for (const auto& response : kObserver) {
        const double radiance = sim::planck(wavelengthNm, kelvin);
        x += radiance * response.x;
        y += radiance * response.y;
        z += radiance * response.z;
        wavelengthNm += 10;
    }
    // The scale of the radiance cancels here, so its unit does not matter.
    return {x / (x + y + z), y / (x + y + z)};
}

TEST(Maths, ColourTemperatureFollowsPlancksLaw)
{
    for (double kelvin = 2500; kelvin <= 10000; kelvin += 125) {
        const sim::CieXy light = blackBodyXy(kelvin);
        // The tolerance is 0.5%: 12.5 K at 2500 K and 50 K at 10000 K.
        EXPECT_NEAR(cctFromXy(static_cast<float>(light.x), static_cast<float>(light.y)), kelvin, 0.005 * kelvin);
    }

    // The standard illuminants D65 and A, and the two ends of the table.
    EXPECT_EQ(cctFromXy(0.3127f, 0.3290f), 6504u);
    EXPECT_EQ(cctFromXy(0.4476f, 0.4074f), 2855u);
    EXPECT_EQ(cctFromXyMcCamy(0.3127f, 0.3290f), 6505u);
    EXPECT_EQ(cctFromXyMcCamy(0.4476f, 0.4074f), 2856u);
    EXPECT_EQ(cctFromXyMcCamy(0.28033447f, 0.301f), 9330u); // 9329 from an epicentre rounded to floats
    // Colours beyond either end of the table get that end's temperature.
    EXPECT_EQ(cctFromXy(0.2f, 0.2f), 100000u);
    EXPECT_EQ(cctFromXy(0.65f, 0.34f), 1667u);
    // McCamy's formula divides by the distance of y from 0.1858, which is 0 here; the answer is
    // then 0.
    EXPECT_EQ(cctFromXyMcCamy(0.4f, 0.1858f), 0u);
}

TEST(Maths, TablesInterpolateBetweenTheirKnots)
{
    // The repeated knot at 20 makes a step from -5 to 100. At 20 itself the lower side of the step
    // holds.
    constexpr std::array xs{10, 20, 20, 50};
    constexpr std::array ys{0, -5, 100, 400};
    // Below the first knot the first value holds. At 15, halfway from 0 to -5, -2.5 becomes -2. At
    // 23 the weight is 3 / 30, so 100 + 0.1 * 300 = 130. At the last knot both indices are 3.
    const struct {
        int x, y;
        unsigned lower, upper;
        float upperWeight;
    } cases[] = {{5, 0, 0, 0, 0}, {15, -2, 0, 1, 0.5f}, {20, -5, 0, 1, 1}, {23, 130, 2, 3, 0.1f}, {50, 400, 3, 3, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.x);
        const TablePosition at = locateInTable(xs, c.x);
        EXPECT_EQ(interpolateTable(xs, ys, c.x), c.y);
        EXPECT_EQ(std::pair(at.lower, at.upper), std::pair(c.lower, c.upper));
        EXPECT_FLOAT_EQ(at.upperWeight, c.upperWeight);
        EXPECT_FLOAT_EQ(at.lowerWeight, 1 - c.upperWeight);
    }
    // These knots are 2^32 - 1 apart, more than a 32-bit difference can hold.
    constexpr std::array widest{INT32_MIN, INT32_MAX};
    EXPECT_EQ(interpolateTable(widest, widest, 12345), 12345);
    EXPECT_EQ(interpolateTable({}, {}, 1), 0);
}

TEST(Maths, GainsInversesAndRamps)
{
    EXPECT_EQ(wbGainsFromRatios(0.5f, 0.8f), (std::array{2.0f, 1.0f, 1.25f}));
    // The plain reciprocals would be 0.5, 1 and 0.25. They are scaled by 4 so that the smallest
    // gain is 1.
    EXPECT_EQ(wbGainsFromRatios(2, 4), (std::array{2.0f, 4.0f, 1.0f}));

    // The determinant is -24 + 40 - 15 = 1, so the inverse is made of whole numbers and can be
    // compared exactly.
    EXPECT_EQ(invertMatrix3({1, 2, 3, 0, 1, 4, 5, 6, 0}), (Matrix3{-24, 18, 5, 20, -15, -4, -5, 4, 1}));
    // A singular matrix gives a large finite number: the cofactor is 1, divided by 1e-6 in place
    // of the zero determinant.
    EXPECT_FLOAT_EQ(invertMatrix3({1, 0, 0, 0, 1, 0, 0, 0, 0})[8], 1e6f);

    // Rises from 1 to 3 and falls from 5 to 9, so 6 gives (9 - 6) / 4 = 0.75.
    for (const auto& [x, y] : {std::pair{0.0f, 0.0f}, {2, 0.5f}, {3, 1}, {5, 1}, {6, 0.75f}, {9, 0}})
        EXPECT_EQ(trapezoid(x, 1, 3, 5, 9), y) << x;
    // A ramp of no width must not divide 0 by 0.
    EXPECT_EQ(rampUp(2, 2, 2), 0);
    EXPECT_EQ(rampDown(3, 2, 2), 0);
}

} // namespace
} // namespace qv

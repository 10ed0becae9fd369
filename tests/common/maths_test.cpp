#include "common/maths.h"
#include "sim/camera/colour.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

TEST(Maths, ColourTemperatureFollowsTheBlackBody)
{
    for (double kelvin = 2500; kelvin <= 10000; kelvin += 125) {
        const sim::CieXy light = sim::planckianXy(kelvin);
        EXPECT_NEAR(cctFromXy(static_cast<float>(light.x), static_cast<float>(light.y)), kelvin, 0.005 * kelvin);
    }

    // The standard illuminants D65 and A, and the two ends of the table.
    EXPECT_EQ(cctFromXy(0.3127f, 0.3290f), 6504u);
    EXPECT_EQ(cctFromXy(0.4476f, 0.4074f), 2855u);
    EXPECT_EQ(cctFromXyMcCamy(0.3127f, 0.3290f), 6505u);
    EXPECT_EQ(cctFromXyMcCamy(0.4476f, 0.4074f), 2856u);
    EXPECT_EQ(cctFromXy(0.2f, 0.2f), 100000u);
    EXPECT_EQ(cctFromXy(0.65f, 0.34f), 1667u);
    EXPECT_EQ(cctFromXyMcCamy(0.4f, 0.1858f), 0u);
}

TEST(Maths, TablesInterpolateBetweenTheirKnots)
{
    constexpr std::array xs{10, 20, 20, 50};
    constexpr std::array ys{0, -5, 100, 400};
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
    constexpr std::array widest{INT32_MIN, INT32_MAX};
    EXPECT_EQ(interpolateTable(widest, widest, 12345), 12345);
    EXPECT_EQ(interpolateTable({}, {}, 1), 0);
}

TEST(Maths, GainsInversesAndRamps)
{
    EXPECT_EQ(wbGainsFromRatios(0.5f, 0.8f), (std::array{2.0f, 1.0f, 1.25f}));
    EXPECT_EQ(wbGainsFromRatios(2, 4), (std::array{2.0f, 4.0f, 1.0f}));

    EXPECT_EQ(invertMatrix3({1, 2, 3, 0, 1, 4, 5, 6, 0}), (Matrix3{-24, 18, 5, 20, -15, -4, -5, 4, 1}));
    EXPECT_FLOAT_EQ(invertMatrix3({1, 0, 0, 0, 1, 0, 0, 0, 0})[8], 1e6f);

    for (const auto& [x, y] : {std::pair{0.0f, 0.0f}, {2, 0.5f}, {3, 1}, {5, 1}, {6, 0.75f}, {9, 0}})
        EXPECT_EQ(trapezoid(x, 1, 3, 5, 9), y) << x;
    EXPECT_EQ(rampUp(2, 2, 2), 0);
    EXPECT_EQ(rampDown(3, 2, 2), 0);
}

} // namespace
} // namespace qv

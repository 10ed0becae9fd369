// White balance's geometry and estimators, on a locus that is simple enough to work out by hand.
#include "aiq/awb/band_map.h"
#include "aiq/awb/estimators.h"
#include "aiq/statistics/statistics_handler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace qv::aiq::awb {
namespace {

/// Bands that reach 1/64, 2/64 and `outerWidth`/64 to either side of a point, along the diagonal.
tuning::LocusPoint node(int cct, double red, double blue, int outerWidth = 4)
{
    // Ratios are stored in 1024ths, so 16 * width is width / 64. Red and blue move by the same
    // amount, which is square to a locus that runs from (0.25, 1.25) to (1.25, 0.25).
    const auto band = [&](int width) {
        const auto moved = [&](int by) {
            return tuning::ColourRatios{static_cast<std::uint16_t>(std::lround(red * 1024) + by),
                                        static_cast<std::uint16_t>(std::lround(blue * 1024) + by)};
        };
        return tuning::LocusBand{moved(-16 * width), moved(16 * width)};
    };
    // The order is middle, outer, inner, not by width.
    return {static_cast<std::uint16_t>(cct), band(2), band(outerWidth), band(1)};
}

// Builds a locus from a single table that starts at brightness 0, with the default tuning. Nodes
// are given from the coolest to the warmest, while the points of the result run the other way.
// value() throws if no locus can be built.
Locus locusThrough(std::vector<tuning::LocusPoint> nodes)
{
    Record record;
    record.locusTables.push_back({0, std::move(nodes)});
    return Locus::build(record, Tuning()).value();
}

/// 28 points, 200 K apart.
Locus straightLocus()
{
    // Each point is 1/27 less red and 1/27 more blue than the one before it, from (1.25, 0.25) on.
    return locusThrough({node(8000, 0.25, 1.25), node(2600, 1.25, 0.25)});
}

TEST(AwbLocus, IsSpacedEvenlyWhateverTheNodes)
{
    const auto warm = node(2600, 1.25, 0.25);
    // On the line, a quarter of the way in both colour and temperature: 2600 + 5400 / 4 = 3950. So
    // the second locus has the same shape as the first, and its repeated nodes, which make
    // stretches of no length, must not change the result.
    const auto between = node(3950, 1, 0.5);
    for (const Locus& locus : {straightLocus(), locusThrough({node(8000, 0.25, 1.25), between, between, warm, warm})}) {
        ASSERT_EQ(locus.points().size(), 28U);
        for (std::uint32_t i = 0; i < 28; ++i) {
            EXPECT_EQ(locus.points()[i].cct, 2600 + 200 * i);
            EXPECT_NEAR(locus.points()[i].centre.x, 1.25 - i / 27.0, 1e-5);
        }
        // 28 points bound 27 intervals, 0 to 26. Temperatures outside the locus go to the nearest
        // end, and 3001 falls just past point 2 at 3000.
        EXPECT_EQ(locus.intervalOf(1000), 0);
        EXPECT_EQ(locus.intervalOf(3001), 2);
        EXPECT_EQ(locus.intervalOf(0xFFFFFFFF), 26);
        // Projected onto the line, red has gone 0.15 and blue 0.35, on average 0.25, and 0.25 * 27
        // = 6.75. The warmer end of interval 6 therefore has a share of 0.25.
        EXPECT_EQ(locus.positionOf({1.1F, 0.6F}).interval, 6); // a quarter of the way: 6.75
        EXPECT_NEAR(locus.positionOf({1.1F, 0.6F}).warmShare, 0.25, 1e-4);
        // Colours past either end are held at that end.
        EXPECT_EQ(locus.positionOf({2, 0}).warmShare, 1);
        EXPECT_EQ(locus.positionOf({0, 2}).interval, 26);
        // The box is in 1024ths. The least red is the cool end's 256 less the outer band's 64, and
        // the box is then widened by a factor of 0.4 below and 1.6 above.
        EXPECT_NEAR(locus.box().minRed, 0.4 * (256 - 64), 1.5);
        EXPECT_NEAR(locus.box().maxBlue, 1.6 * (1280 + 64), 2);
    }
}

TEST(AwbLocus, KeepsACornerThatFallsBetweenTwoPoints)
{
    // The outer band swells to 12/64 halfway, where there is no resampled point.
    const Locus locus = locusThrough({node(8000, 0.25, 1.25), node(6000, 0.625, 0.875), node(5000, 0.75, 0.75, 12),
                                      node(4000, 0.875, 0.625), node(2600, 1.25, 0.25)});
    // The corner is at 13.5, between points 13 and 14. Interpolating the width at point 13 would
    // give about 10.8/64 and cut the corner off, so the point takes the full 12/64. The middle
    // band, which has no corner there, stays at 2/64.
    const LocusPoint& before = locus.points()[13];
    EXPECT_NEAR(before.centre.x - before.bands[kOuter].first.x, 12.0 / 64, 1e-4);
    EXPECT_NEAR(before.bands[kOuter].second.y - before.centre.y, 12.0 / 64, 1e-4);
    EXPECT_NEAR(before.bands[kMiddle].second.y - before.centre.y, 2.0 / 64, 1e-4);
}

TEST(AwbLocus, EachColourFallsInItsBand)
{
    const Locus locus = straightLocus();
    // A fixed seed makes each run probe the same colours.
    std::mt19937 random(1);
    const auto within = [&](double low, double high) { return low + (high - low) * (random() % 10007 + 0.37) / 10007; };
    // How far the middle and outer bands go on past the ends of the searched range, in points. The
    // pair of zeros leaves no band past the ends.
    for (const auto& [middleReach, outerReach] : {std::pair{0.2F, 0.6F}, {0.0F, 0.6F}, {0.0F, 0.0F}}) {
        Tuning tuning;
        tuning.middleExtension = 1 + middleReach;
        tuning.outerExtension = 1 + outerReach;
        BandMap map(tuning);
        // Intervals 10 to 13 span points 10 to 14, hence the centre of 12 and the half length of 2
        // below.
        map.layOut(locus.forBrightness(0), {10, 13});
        for (int probe = 0; probe < 500; ++probe) {
            const double along = within(8.5, 15.5);                                    // in points
            // Half of the probes below 14 reach out to 6/64, past the outer band, where no band is
            // expected.
            const double across = within(-4, 4) * (probe % 2 && along < 14 ? 1.5 : 1); // in 64ths
            const double beyond = std::abs(along - 12) - 2;
            if (std::abs(across - std::round(across)) < 0.01) // on a side, within rounding
                continue;
            // Asked from the narrowest band outwards, since a wider band also covers the narrower
            // ones. It stays empty for a colour outside all three.
            std::optional<Band> expected;
            if (std::abs(across) < 1 && beyond < 0)
                expected = kInner;
            else if (std::abs(across) < 2 && beyond < middleReach)
                expected = kMiddle;
            else if (std::abs(across) < 4 && beyond < outerReach)
                expected = kOuter;
            // The inverse of the layout: `along` moves by 1/27 against red and with blue, `across`
            // by 1/64 on both.
            const Point color{static_cast<float>(1.25 - along / 27 + across / 64),
                              static_cast<float>(0.25 + along / 27 + across / 64)};
            EXPECT_EQ(map.bandOf(color), expected) << along << ", " << across;
        }
    }
}

TEST(AwbLocus, ASearchKeepsToWhatIsAllowed)
{
    const Locus locus = straightLocus(); // daylight is interval 14
    const Tuning tuning;
    const SearchRange search(tuning, locus, nullptr);
    struct Case {
        Intervals allowed, wanted, expected;
    };
    // The result is at most four intervals long. A wish that sticks out is shifted back inside at
    // its full length, as 18 to 21 becomes 17 to 20. A wish for the whole locus shrinks to four
    // intervals around daylight, or as near to it as the allowed range lets it come.
    for (const Case& c : {Case{{5, 20}, {8, 11}, {8, 11}},
                          {{5, 20}, {18, 21}, {17, 20}},
                          {{5, 20}, {0, 3}, {5, 8}},
                          {{7, 7}, {20, 23}, {7, 7}},
                          {{0, 26}, {0, 26}, {13, 16}},
                          {{0, 10}, {0, 26}, {7, 10}},
                          {{16, 26}, {0, 26}, {16, 19}}}) {
        const Intervals merged = search.merge(c.allowed, c.wanted);
        EXPECT_EQ(std::pair(merged.first, merged.last), std::pair(c.expected.first, c.expected.last));
    }
}

TEST(AwbEstimators, BlendByTheirWeightsOverTheValidCells)
{
    // Two usable colours, then cells that are clipped, dark, too red, and alone in the margin.
    std::vector<ColorCell> cells(30, {100, 50, 50, 100, 3});
    cells.insert(cells.end(), 10, {200, 200, 120, 200, 0});
    for (const ColorCell cell :
         {ColorCell{100, 90, 90, 100, 4}, {3, 3, 3, 3, 0}, {100, 200, 50, 100, 0}, {250, 250, 250, 250, 0}})
        cells.push_back(cell);
    // 30 + 10 + 4 cells in one row, so that the right margin of 1 takes away just the last one.
    const qv_aiq_color_grid grid{cells.data(), 44, 1};
    qv_aiq_frame_statistics input{};
    input.color_grid = &grid;

    Tuning tuning;
    tuning.margins.right = 1;
    const tuning::CalibrationSet calibration;
    StatisticsHandler handler(calibration, {44, 1});
    handler.registerPercentile(tuning.lowPercentile);
    handler.registerPercentile(tuning.highPercentile);
    const FrameStatistics& frame = handler.set(input);
    GridSampler sampler(tuning, nullptr, cells.size());
    const GridSample& sample = sampler.sample(frame);
    ASSERT_EQ(sample.cells.size(), 40U);

    // Two grey worlds, each weighted by how far the channels spread, highest over lowest: 0.9 * (4
    // + 2 + 2.4) = 7.56.
    const double greyWorlds = 2 * 0.45 * (200.0 / 50 + 200.0 / 100 + 120.0 / 50);
    const double total = 0.25 + greyWorlds + 7;
    const Point estimate = Estimators(tuning, nullptr, cells.size()).estimate(frame, sample).value();
    // The first term is the second colour alone. The grey worlds add up all 40 cells: red 30 * 50
    // + 10 * 200 = 3500 over green 5000. The last term counts each colour once, however many cells
    // have it: (50 + 200) / (100 + 200) = 125 / 150.
    EXPECT_NEAR(estimate.x, (0.25 * 1.0 + greyWorlds * 3500 / 5000 + 7.0 * 125 / 150) / total, 1e-5);
    EXPECT_NEAR(estimate.y, (0.25 * 0.6 + greyWorlds * 2700 / 5000 + 7.0 * 85 / 150) / total, 1e-5);
}

TEST(AwbEstimators, TheWidestGamutAndTheMidLineFavourTheLight)
{
    const Locus locus = straightLocus();
    const Tuning tuning;
    GamutEstimator gamut(tuning, locus, 4);
    const ColorCalibration colors{tuning::CalibrationSet()};
    // Four surfaces around grey, seen under the light. The estimator gets the products and has to
    // find the light again.
    const auto estimateUnder = [&](Point light) {
        const auto lit = [&](float red, float blue) { return Point{red * light.x, blue * light.y}; };
        return gamut.estimate(std::array{lit(0.5F, 1), lit(1, 1.5F), lit(1.5F, 1), lit(1, 0.5F)}, colors).value();
    };
    for (const Point light : {Point{1, 0.5F}, {0.75F, 0.75F}, {0.5F, 1}})
        EXPECT_LT(distanceBetween(estimateUnder(light), light), 0.15F) << light.x;
    // Three times the same colour spans no area, so there is no estimate.
    EXPECT_FALSE(gamut.estimate(std::array{kUnity, kUnity, kUnity}, colors));

    const MidLine line(&locus);
    // The weight is 1 up to 0.01 from the line and then falls to 0 over this length, so half the
    // length plus 0.01 gives one half. The step is divided by the root of 2 because it is added to
    // both coordinates.
    const float reach = 13 * std::sqrt(2.0F) / 27; // from 4000 to 6600 K
    const float step = (reach / 2 + 0.01F) / std::sqrt(2.0F);
    EXPECT_EQ(line.weightOf({0.75F, 0.75F}), 1);
    EXPECT_NEAR(line.weightOf({0.75F + step, 0.75F + step}), 0.5, 1e-3);
    EXPECT_EQ(line.weightOf({1.5F, 1.5F}), 0);
}

TEST(AwbEstimators, TheMidLineWeighsEveryLengthOfLineAlike)
{
    // Loci cooler at their cool end take fewer points of 3000 to 8000 K: from 25 down to 15.
    for (int coolest = 6600; coolest <= 12000; coolest += 450) {
        const Locus locus = locusThrough({node(coolest, 0.25, 1.25), node(2600, 1.25, 0.25)});
        std::vector<Point> middles;
        for (const LocusPoint& point : locus.points()) {
            if (point.cct >= 3000 && point.cct <= 8000)
                middles.push_back(point.bands[kInner].middle());
        }
        // The first middle at or above a temperature. The coolest end is never below 6600 K, so
        // there is such a point for 6500; otherwise the index would run past the end.
        const auto from = [&](std::uint32_t cct) {
            return middles[static_cast<std::size_t>(std::ranges::count_if(
                locus.points(), [&](const LocusPoint& point) { return point.cct >= 3000 && point.cct < cct; }))];
        };
        const float reach = distanceBetween(from(4000), from(6500));

        const MidLine line(&locus);
        for (const Point& middle : middles)
            EXPECT_EQ(line.weightOf(middle), 1) << middles.size() << " points";
        const Point& last = middles.back();
        const Point& beforeLast = middles[middles.size() - 2];
        // A share above 1 goes on past the last middle, here by half the reach. Since the first
        // 0.01 costs nothing, the weight left is 0.5 + 0.01 / reach.
        const float share = 1 + reach / 2 / distanceBetween(last, beforeLast);
        EXPECT_NEAR(line.weightOf(mix(last, share, beforeLast)), 0.5F + 0.01F / reach, 1e-5) << middles.size();
        // A colour that is not a number must get no weight, rather than pass it on to the
        // estimate.
        EXPECT_EQ(line.weightOf({NAN, 1}), 0);
    }
}

} // namespace
} // namespace qv::aiq::awb

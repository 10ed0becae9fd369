#include "tests/hdr/bracket_pyramids.h"

#include "ipf/registration/linearisation.h"
#include "ipf/registration/robust_fit.h"
#include "ipf/registration/sample_points.h"
#include "sim/support/random.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace qv::test {
namespace {

using namespace hdr;
using Points = std::vector<Pixel>;
using Record = qv_hdr_align_params;

/// Both outer frames are shaken by `share` of (14, 9) pixels and half a degree. There is noise, and a moving patch.
/// `exposure` is the reference's.
void expectRegistersShake(int width, int height, std::array<double, 3> share, std::uint64_t seed, double exposure = 1,
                          double brightLimit = 1)
{
    const auto [x, y, turn] = share;
    const std::array<sim::Shot, 3> shots = {{{exposure / 4, 14 * x, 9 * y, 0.5 * turn, 2, seed, -12},
                                             {.exposure = exposure, .noise = 2, .seed = seed + 1},
                                             {exposure * 4, -14 * x, 9 * y, -0.5 * turn, 2, seed + 2, 12}}};
    BracketPyramids bracket(width, height, shots);
    ASSERT_TRUE(bracket.registerFrames());
    EXPECT_EQ(bracket.state.transforms[1], kIdentity);
    SCOPED_TRACE(testing::Message() << width << "x" << height << ", seed " << seed);
    EXPECT_LT(sim::worstCornerError(bracket.state.transforms[0], shots[0], width, height), 0.3);
    EXPECT_LT(sim::worstCornerError(bracket.state.transforms[2], shots[2], width, height), brightLimit);
}

TEST(Registration, FindsAShakeAcrossFourStopsDespiteNoiseAndAMovingPatch)
{
    expectRegistersShake(640, 480, {1, 1, 1}, 1);
}

TEST(RegistrationSweep, FindsOtherShakes)
{
    expectRegistersShake(1920, 1080, {1, -1, 1}, 1);

    // At the full exposure over 40% of the bright frame is clipped. Its listed points crowd into the rest, and half of
    // these shakes leave a corner up to 1.8 pixels off; sampled on the grid, the same frames stay within 0.3 pixels.
    // At half of it, under 20% is clipped.
    constexpr double kClippedFrameLimit = 2;
    sim::Random random(5);
    for (int round = 0; round < 6; ++round) {
        const std::array share = {random.uniform(-1), random.uniform(-1), random.uniform(-1)};
        expectRegistersShake(640, 480, share, 10 * round, 1, kClippedFrameLimit);
        expectRegistersShake(640, 480, share, 10 * round, 0.5);
    }
}

TEST(Registration, SaysWhenItCannotMatchAFrame)
{
    // Beyond the reach of the coarsest level, the steps wander off.
    const std::array<sim::Shot, 3> shots = {{{.exposure = 0.25, .shiftX = 60, .shiftY = -40, .degrees = 1, .noise = 2},
                                             {.exposure = 1, .noise = 2, .seed = 2},
                                             {.exposure = 4, .noise = 2, .seed = 3}}};
    BracketPyramids far(320, 240, shots);
    far.state.alignment.back().registers = false;
    EXPECT_FALSE(far.registerFrames());
    EXPECT_EQ(far.state.transforms[0], Transform{});

    // In a steady bracket the bright frame, clipped in places, creeps away from where it is; staying is better.
    BracketPyramids steady(640, 480, {{{.exposure = 0.25}, {.exposure = 1}, {.exposure = 4}}});
    ASSERT_TRUE(steady.registerFrames());
    EXPECT_EQ(steady.state.transforms[2], kIdentity);
    EXPECT_LT(sim::worstCornerError(steady.state.transforms[0], {}, 640, 480), 0.3);
}

TEST(Registration, FindsAShakeAtNightWhereEqualisingWouldStretchTheNoise)
{
    // The reference lies mostly a few levels above black, with noise of two levels: equalised, that noise would be
    // stretched many times over.
    const std::array<sim::Shot, 3> shots = {{{.exposure = 0.004, .shiftX = 6, .shiftY = -4, .degrees = 0.4, .noise = 2},
                                             {.exposure = 0.016, .noise = 2, .seed = 2},
                                             {.exposure = 0.064, .shiftX = -5, .shiftY = 3, .noise = 2, .seed = 3}}};
    BracketPyramids night(640, 480, shots);
    ASSERT_TRUE(night.registerFrames());
    for (const int frame : {0, 2})
        EXPECT_LT(sim::worstCornerError(night.state.transforms[frame], shots[frame], 640, 480), 1) << frame;
}

TEST(Registration, TakesNoPerspectiveFromTheNoiseOfASky)
{
    // Above the horizon the frames hold only a smooth sky and its noise, which the steps' perspective can follow:
    // fitted to the structure below, it would take the sky's corners pixels off.
    struct Case {
        std::array<double, 3> motion;
        std::uint64_t seed;
    };
    for (const auto& [motion, seed] : {Case{{5.96, -18.39, 0.06}, 93}, Case{{1.03, -18.41, -1.01}, 822}}) {
        const auto [x, y, turn] = motion;
        const std::array<sim::Shot, 3> shots = {{{.exposure = 0.25, .noise = 2, .seed = seed, .sky = 0.3},
                                                 {.exposure = 1, .noise = 2, .seed = seed + 1, .sky = 0.3},
                                                 {4, x, y, turn, 2, seed + 2, 0, 0.3}}};
        BracketPyramids bracket(320, 240, shots);
        bracket.state.alignment.front().registers = false;
        ASSERT_TRUE(bracket.registerFrames()) << seed;
        EXPECT_LT(sim::worstCornerError(bracket.state.transforms[2], shots[2], 320, 240), 1) << seed;
    }
}

TEST(Registration, StepsOnAtTheCoarsestLevelUntilAFarMoveIsFound)
{
    // 50 pixels across and 30 down are 6 and 4 at the coarsest level: the first few steps there only get partway.
    const std::array<sim::Shot, 3> shots = {
        {{.exposure = 0.25, .shiftX = 50, .shiftY = -30, .degrees = 0.8, .noise = 2},
         {.exposure = 1, .noise = 2, .seed = 2},
         {.exposure = 4, .noise = 2, .seed = 3}}};
    BracketPyramids far(1280, 720, shots);
    far.state.alignment.back().registers = false;
    ASSERT_TRUE(far.registerFrames());
    EXPECT_LT(sim::worstCornerError(far.state.transforms[0], shots[0], 1280, 720), 0.3);

    // A record that asks for no coarse steps gets none, and from the finest level alone the move is out of reach.
    far.state.alignment.front().iterationsCoarse = 0;
    far.state.transforms = {};
    EXPECT_FALSE(far.registerFrames());
}

TEST(Registration, EveryKindOfMotionFindsWhatItCanExpress)
{
    const std::array<sim::Shot, 3> shots = {{{1, -4.3, 2.6}, {1}, {1, 3.4, -2.2, 0.8}}};
    BracketPyramids bracket(200, 150, shots);
    for (const MotionKind kind : {QV_HDR_MOTION_AFFINE, QV_HDR_MOTION_RIGID, QV_HDR_MOTION_TRANSLATION,
                                  QV_HDR_MOTION_HOMOGRAPHY, QV_HDR_MOTION_ROTATION}) {
        SCOPED_TRACE(kind);
        for (Record& record : bracket.state.alignment)
            record.kind = kind;
        ASSERT_TRUE(bracket.registerFrames());
        const auto error = [&](int frame) {
            return sim::worstCornerError(bracket.state.transforms[frame], shots[frame], 200, 150);
        };
        EXPECT_LT(error(0), 0.25);
        EXPECT_EQ(error(2) < 0.25, kind != QV_HDR_MOTION_TRANSLATION) << error(2);
    }
}

TEST(Registration, FlatFramesRestAndBadRecordsWriteNothing)
{
    const std::vector<std::uint8_t> grey(160 * 120 * 3 / 2, 90);
    const Pyramid flat = {grey.data(), packed(160, 120), 2};
    const Record sound = {.registers = true, .pyramidLevels = 2, .levelsUsed = 2, .band = {0, 255}};
    constexpr Transform kUntouched = {7};
    const auto outcome = [&](const std::function<void(Record&)>& change) {
        std::array records = {Record{.isReference = true}, sound, Record{}};
        change(records[1]);
        std::array transforms = {kUntouched, kUntouched, kUntouched};
        const bool done = registerImages(std::array{flat, flat}, records, transforms);
        EXPECT_EQ(transforms[0], done ? kIdentity : kUntouched);
        EXPECT_EQ(transforms[2], kUntouched);
        return std::pair(done, transforms[1]);
    };

    EXPECT_EQ(outcome([](Record& record) { record.targetPoints = 400; }), std::pair(true, kIdentity));
    EXPECT_EQ(outcome([](Record& record) { record.matchMode = kMatchOnPoints; }), std::pair(true, kIdentity));
    EXPECT_EQ(outcome([](Record& record) { record.kind = QV_HDR_MOTION_AFFINE; }), std::pair(true, kIdentity));
    EXPECT_EQ(outcome([](Record& record) { record.kind = MotionKind{7}; }), std::pair(true, kUntouched));

    const std::function<void(Record&)> spoilers[] = {
        [](Record& record) { record.targetPoints = 399; },
        [](Record& record) { record.targetPoints = 1201; },
        [](Record& record) { record.levelsUsed = 0; },
        [](Record& record) { record.pyramidLevels = 1; },
        [](Record& record) { record.pyramidLevels = 3; },
        [](Record& record) { record.anchor = 2; },
        [](Record& record) { record.anchor = -1; },
        [](Record& record) { record.matchMode = MatchMode{3}; },
        [](Record& record) {
            record.matchMode = kMatchOnPoints;
            record.selectionMode = 1;
        },
    };
    for (const auto& spoil : spoilers)
        EXPECT_EQ(outcome(spoil), std::pair(false, kUntouched)) << &spoil - spoilers;

    const std::array records = {Record{.isReference = true}, sound};
    std::array<Transform, 1> transforms = {kUntouched};
    EXPECT_FALSE(registerImages(std::array{flat, flat}, records, transforms));
    EXPECT_EQ(transforms[0], kUntouched);
}

TEST(Registration, AFoldingIncrementFallsBackToTheIdentity)
{
    for (const double tilt : {-0.02, std::nan("")}) {
        MotionModel model(QV_HDR_MOTION_HOMOGRAPHY);
        EXPECT_DOUBLE_EQ(model.compose({1, 0, 3, 0, 1, 4, 0, 0, 1}, {100, 100}), 5);
        EXPECT_EQ(model.compose({1, 0, 0, 0, 1, 0, tilt, 0, 1}, {100, 100}), 0);
        EXPECT_EQ(model.matrix(), kIdentity);
    }
}

TEST(Registration, TheGridFollowsTheOverlap)
{
    const auto grid = [](const Transform& matrix, int side) {
        return gridPoints(MotionModel(QV_HDR_MOTION_HOMOGRAPHY, matrix), {side, side}, 800);
    };
    const Points whole = grid(kIdentity, 100);
    ASSERT_EQ(whole.size(), 32U * 32);
    EXPECT_EQ((Points{whole[0], whole[1], whole.back()}), (Points{{3, 3}, {6, 3}, {96, 96}}));

    // The inverse takes the determinant 1 to 1 - 2^-24, so the shift comes back a hair short of 50: the overlap's left
    // edge is cut down to 49, and the grid starts a column earlier.
    const Points half = grid({1, 0, -50, 0, 1, 0, 0, 0, 1}, 100);
    ASSERT_FALSE(half.empty());
    EXPECT_EQ((Points{half[0], half[1], half.back()}), (Points{{50, 3}, {52, 3}, {96, 95}}));

    EXPECT_TRUE(grid({1, 0, 101, 0, 1, 0, 0, 0, 1}, 100).empty());
    EXPECT_TRUE(grid({}, 100).empty());

    // Turned by 45 degrees, the frame covers a triangle of the anchor, and the grid the box around that.
    const double root = std::sqrt(0.5);
    EXPECT_NEAR(grid({root, root, 700, -root, root, 500, 0, 0, 1}, 1000).size(), 2 * 800, 200);
}

TEST(Registration, ListedPointsLieInTheBandAndVisitEachCellInTurn)
{
    std::vector<std::uint8_t> pixels(100 * 100, 255);
    const LevelImage image = {pixels.data(), 100, {100, 100}};
    EXPECT_TRUE(selectPoints(image, 400, {0, 250}).empty());
    EXPECT_EQ(selectPoints(image, 400, {0, 255}).size(), 400U);
    EXPECT_EQ(selectPoints(image, 800, {0, 255}).size(), 32U * 32);
    EXPECT_EQ(selectPoints({pixels.data(), 100, {44, 44}}, 800, {0, 255}).size(), 1200U);

    for (int y = 2; y < 7; ++y)
        std::fill_n(&pixels[y * 100 + 2], 5, 250);
    EXPECT_EQ(selectPoints(image, 400, {250, 250}),
              (Points{{2, 2}, {4, 4}, {4, 2}, {6, 4}, {4, 6}, {2, 4}, {3, 3}, {5, 3}, {3, 5}, {5, 5}}));
}

TEST(Registration, ARampGivesItsSlopeAndTheShiftAsTheRightSide)
{
    std::vector<std::uint8_t> pixels(16 * 16);
    for (std::size_t index = 0; index < pixels.size(); ++index)
        pixels[index] = static_cast<std::uint8_t>(index % 16 * 8 + index / 16 * 4);
    const LevelImage ramp = {pixels.data(), 16, {16, 16}};
    for (const MotionKind kind : {QV_HDR_MOTION_TRANSLATION, QV_HDR_MOTION_RIGID}) {
        const MotionModel model(kind, {1, 0, -0.25, 0, 1, 1, 0, 0, 1});
        const LinearSystem system = linearise(ramp, ramp, Points{{6, 6}, {6, 12}}, model, {});
        EXPECT_EQ(system.rightSides, std::vector<float>{-128 * (4 - 2)});
        EXPECT_EQ(system.rows.at(0), 1021);
        EXPECT_EQ(system.rows.at(1), 510);
    }
}

TEST(RobustFit, WeightsAndSpread)
{
    std::array<float, 5> values = {100, 2, 4, 3, 1};
    EXPECT_FLOAT_EQ(robustSpread(values), 1.4826F);
    // A residual that is not a number ranks above every other; once such residuals reach the middle, there is no
    // spread, and the fit stops.
    const float unknown = std::numeric_limits<float>::quiet_NaN();
    std::array<float, 7> someUnknown = {unknown, 100, 2, unknown, 4, 3, 1};
    EXPECT_FLOAT_EQ(robustSpread(someUnknown), 3 * 1.4826F);
    std::array<float, 3> mostlyUnknown = {unknown, 1, unknown};
    EXPECT_TRUE(std::isnan(robustSpread(mostlyUnknown)));

    // For residuals of 1 and -10 with a sigma of 2, times the variance.
    const std::tuple<const char*, float, float, float> cases[] = {
        {"linear", 0, 1, 1},       {"Tukey", 0, 1, 1},
        {"huber", 0, 1, 0.269F},   {"huber", 4, 1, 0.8F},
        {"tukey", 0, 0.97735F, 0}, {"tukey", 10, 0.99501F, 0.5625F},
        {"L1", 0, 0.5F, 0.05F},    {"cauchy", 0, 0.9579F, 0.18535F},
    };
    for (const auto& [name, cutoff, inlier, outlier] : cases) {
        std::array<float, 2> weights = {1, -10};
        selectWeightFunction(name)(weights, 2, cutoff);
        EXPECT_NEAR(4 * weights[0], inlier, 1e-4) << name;
        EXPECT_NEAR(4 * weights[1], outlier, 1e-4) << name;
    }
}

TEST(RobustFit, IgnoresOutliersThatSpoilAnOrdinaryFit)
{
    sim::Random random(2);
    LinearSystem line = {.width = 2};
    for (int index = 0; index < 200; ++index) {
        const auto x = static_cast<float>(random.uniform(-10, 10));
        line.add({{x, 1}, 3 * x - 2 + random.normal(0.1F) + (index % 10 == 0 ? 20 * x : 0)});
    }
    const WeightFunction tukey = selectWeightFunction("tukey");
    EXPECT_NEAR(fitRobustly(line, tukey, 1).value()[0], 3 + 2, 1);
    const Parameters robust = fitRobustly(line, tukey, 5).value();
    EXPECT_NEAR(robust[0], 3, 0.01);
    EXPECT_NEAR(robust[1], -2, 0.03);

    line.rows[7] = std::nanf("");
    EXPECT_FALSE(fitRobustly(line, tukey, 5));
}

} // namespace
} // namespace qv::test

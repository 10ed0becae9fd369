// What the morph tables do to a moving picture.
#include "sim/drawing/motion_targets.h"
#include "tests/dvs/rig.h"
#include "tests/support/allocations.h"

#include <gtest/gtest.h>

namespace qv::test {
namespace {

using Vector = std::array<double, 2>;

constexpr int kBorder = 16; ///< quads of scene around the source
constexpr int kSceneWidth = 1152 + 2 * kBorder;
constexpr int kSceneHeight = 648 + 2 * kBorder;

double wave(double cyclesAFrame, int frame)
{
    return std::sin(2 * std::numbers::pi * cyclesAFrame * frame);
}

// The place at a frame, not the step to it. The largest steps are about 3.7 quads in x and 6.1 in
// y, and the swing of 6 stays within kBorder.
Vector shake(int frame)
{
    return {6 * wave(0.1, frame), 6 * wave(0.17, frame)};
}

sim::Picture shakenView(const sim::Picture& scene, int frame)
{
    const Vector moved = shake(frame);
    // The window moves against the shake, so that the scene moves with it: at a shake of 6 the
    // window starts at 10, and scene column 100 lands on 90 instead of 84.
    return sim::warp(scene, sim::MorphGrid::window(kBorder - moved[0], kBorder - moved[1], 1152, 648), 1152, 648);
}

/// The root mean square of the steps from frame to frame.
double jitter(const std::vector<Vector>& path)
{
    // Needs at least two points, as it divides by the number of steps. The path (0, 0), (3, 4),
    // (3, 4) gives sqrt(25 / 2), about 3.5.
    double sum = 0;
    for (std::size_t i = 1; i < path.size(); ++i)
        sum += std::pow(path[i][0] - path[i - 1][0], 2) + std::pow(path[i][1] - path[i - 1][1], 2);
    return std::sqrt(sum / static_cast<double>(path.size() - 1));
}

/// Follows the point of the scene that the output's centre shows.
double jitterLeft(DvsRig& rig, const sim::Picture& scene, int frames)
{
    std::vector<Vector> shaken;
    std::vector<Vector> stabilised;
    for (int frame = 0; frame < frames; ++frame) {
        rig.see(shakenView(scene, frame));
        const Vector source = rig.morph().chroma.sourceOf(480, 270);
        shaken.push_back(shake(frame));
        // A source place less the shake is a place in the scene, but for the constant kBorder,
        // which drops out of the steps. A crop that follows the shake fully gives a ratio of 0,
        // and one that stays put gives 1.
        stabilised.push_back({source[0] - shake(frame)[0], source[1] - shake(frame)[1]});
    }
    return jitter(stabilised) / jitter(shaken);
}

TEST(Stabilisation, SteadiesAShakenPlaid)
{
    const sim::Picture scene = sim::drawPlaid(kSceneWidth, kSceneHeight, 64);
    DvsRig rig(fullHdSetup());
    EXPECT_LT(jitterLeft(rig, scene, 20), 0.3);

    // The warp that the tables describe does the same to the pixels.
    DvsRig idle(fullHdSetup());
    // This rig is shown no picture, so its crop stays put and lets the whole shake through for
    // comparison.
    idle.run();
    const auto flicker = [&](const sim::Picture& before, const sim::Picture& after) {
        int sum = 0;
        for (int i = 0; i < 128; ++i)
            sum += std::abs(before.at(416 + i, 270) - after.at(416 + i, 270));
        return sum;
    };
    const auto output = [&](const DvsRig& from, int frame) {
        return sim::warp(shakenView(scene, frame), from.morph().chroma, 960, 540);
    };
    // Has to be taken before frame 20 is seen, since that overwrites the rig's table. jitterLeft()
    // ended with frame 19.
    const sim::Picture before = output(rig, 19);
    rig.see(shakenView(scene, 20));
    EXPECT_LT(flicker(before, output(rig, 20)), 0.4 * flicker(output(idle, 19), output(idle, 20)));
}

TEST(StabilisationSweep, SteadiesNaturalTexture)
{
    for (const std::uint64_t seed : {1, 2}) {
        DvsRig rig(fullHdSetup());
        EXPECT_LT(jitterLeft(rig, sim::drawClouds(kSceneWidth, kSceneHeight, seed), 40), 0.5) << seed;
    }
}

TEST(Stabilisation, EachAxisFollowsItsOwnMotionAndIgnoresAMovingObject)
{
    using Field = Vector (*)(double x, double y);
    // Quads a frame, slow enough not to reach a border. 661 is half the diagonal.
    const std::pair<int, Field> cases[] = {
        {2,
         [](double, double) {
             return Vector{3, -2};
         }},
        {4,
         [](double x, double y) {
             return Vector{0.0005 * x, 0.0005 * y};
         }},
        {4,
         [](double x, double y) {
             return Vector{-0.001 * y, 0.001 * x};
         }},
        {6,
         [](double x, double y) {
             return Vector{0.0004 * x * x / 661, 0.0004 * x * y / 661};
         }},
        {6,
         [](double x, double y) {
             return Vector{0.001 * x * y / 661, 0.001 * y * y / 661};
         }},
    };
    for (const auto& [axes, field] : cases) {
        qv_dvs2_setup setup = fullHdSetup(axes);
        // Has to be set before the rig is built, because the constructor configures the context
        // from it.
        setup.nonblanking_ratio = 0;
        DvsRig rig(setup);
        // Without a spring a constant motion is followed in full, so the steps of the correction
        // can be compared with the field itself.
        const float noSpring[QV_DVS2_AXES] = {};
        qv_dvs2_set_cut_off_frequency(rig.context, noSpring);
        qv_dvs2_set_min_local_motion(rig.context, 0);
        std::vector<Vector> corner;
        for (int frame = 0; frame < 14; ++frame) {
            rig.seeMoved([&, camera = field](double x, double y) {
                // Cell centres fall inside at x = 32, 96, 160 and y = -36, 28, 92, so 9 of the 180
                // cells move with the object.
                const bool isObject = std::abs(x - 100) < 100 && std::abs(y) < 100;
                const Vector speed = isObject ? Vector{9, 9} : camera(x, y);
                return Vector{speed[0] * frame, speed[1] * frame};
            });
            corner.push_back(rig.morph().chroma.sourceOf(960, 540));
        }
        // The correction is scaled like the output, whose corner is the source's corner times the field of view.
        constexpr double kFieldOfView = 954.0 / 1152;
        const Vector expected = field(576, 324);
        for (const int i : {0, 1}) {
            // Averages the last two steps, well after the start. For the shift of 3 the corner
            // should move about 2.48 a frame, and dividing by the field of view gives 3 again. The
            // tolerance is a share of the expected value, so a new field needs both components
            // other than zero at the corner.
            EXPECT_NEAR((corner[13][i] - corner[11][i]) / 2 / kFieldOfView, expected[i], 0.03 * std::abs(expected[i]))
                << axes << " axes";
        }
    }
}

TEST(Stabilisation, AStillSceneGivesTheCentredCrop)
{
    const sim::Picture scene = sim::drawPlaid(1152, 648, 50);
    for (const int axes : {0, 2, 6}) {
        DvsRig rig(fullHdSetup(axes), 1.5f);
        // With no axes nothing is shown, and the table comes straight from the configured context.
        // Otherwise it takes two frames to have a motion, here of zero, between them.
        for (int frame = 0; axes > 0 && frame < 2; ++frame)
            rig.see(scene);
        ASSERT_EQ(qv_dvs2_get_morph_table(rig.context, rig.table), QV_OK);
        const sim::MorphTable table = rig.morph();
        // There is one point more than there are blocks each way: luma has 1920 / 64 = 30 by 1080
        // / 64, rounded up to 17, and chroma 960 / 64 = 15 by 540 / 32, also rounded up to 17.
        ASSERT_EQ((std::array{table.luma.columns, table.luma.rows, table.chroma.columns, table.chroma.rows}),
                  (std::array{31, 18, 16, 18}));

        const double scale = 954.0 / 960 / 1.5;
        double worst = 0;
        for (const auto& [grid, perQuad] : {std::pair{table.luma, 2}, std::pair{table.chroma, 1}}) {
            for (int point = 0; point < grid.columns * grid.rows; ++point) {
                const double x = point % grid.columns * grid.blockWidth - 480 * perQuad;
                const double y = point / grid.columns * grid.blockHeight - 270 * perQuad;
                // Table coordinates are in 1024ths of a pixel. The crop is centred one quad past
                // the source's centre, at 577 and 325, so the first chroma point, with x = -480,
                // must read 577 - 480 * 0.6625 = 259.
                worst = std::max({worst, std::abs(grid.x[point] / 1024.0 - (577 * perQuad + x * scale)),
                                  std::abs(grid.y[point] / 1024.0 - (325 * perQuad + y * scale))});
            }
        }
        EXPECT_LT(worst, 0.01) << axes << " axes";
    }
}

TEST(Stabilisation, TheLensModelBendsTheGrid)
{
    DvsRig rig(fullHdSetup(0));
    const float lens[] = {0.1f, -0.05f, 0.02f, 0.01f, -0.02f};
    ASSERT_EQ(qv_dvs2_set_distortion_coeff(rig.context, lens), QV_OK);
    ASSERT_EQ(qv_dvs2_get_morph_table(rig.context, rig.table), QV_OK);

    const double unit = std::hypot(576, 324);
    const double x = -477 / unit;
    const double y = -477 * 9.0 / 16 / unit;
    const double r = std::hypot(x, y);
    // Each coefficient enters with its sign turned round, in the tangential terms below as well.
    // At this corner r is about 0.83 and radial about 0.948, which pulls the place towards the
    // centre.
    const double radial = 1 - 0.1 * std::pow(r, 2) + 0.05 * std::pow(r, 4) - 0.02 * std::pow(r, 6);
    const Vector corner = rig.morph().chroma.sourceOf(0, 0);
    EXPECT_NEAR(corner[0], 577 + unit * (x * radial + 0.02 * (2 * x * x + r * r) - 0.02 * x * y), 0.01);
    EXPECT_NEAR(corner[1], 325 + unit * (y * radial - 0.01 * (2 * y * y + r * r) + 0.04 * x * y), 0.01);
}

/// A coordinate before the source would have been cut to the shift of 1.
testing::AssertionResult staysInside(DvsRig& rig)
{
    std::uint32_t allowed = 0;
    if (qv_dvs2_check_gdc_constraints(rig.context, &allowed, 0, 1, 0) != QV_OK || !allowed)
        return testing::AssertionFailure() << "the GDC cannot follow";
    const sim::MorphGrid grid = rig.morph().chroma;
    for (const int column : {0, 480, 959}) {
        for (const int row : {0, 270, 539}) {
            const auto [x, y] = grid.sourceOf(column, row);
            // The lower bound is strict because a coordinate that was cut reads exactly 1. The
            // upper one allows the last column, 1151, and the last row, 647.
            if (x <= 1 || y <= 1 || x > 1151 || y > 647)
                return testing::AssertionFailure() << "reads " << x << ", " << y;
        }
    }
    return testing::AssertionSuccess();
}

TEST(Stabilisation, PansAndZoomChangesStayInsideTheSource)
{
    for (const int axes : {2, 4, 6}) {
        for (const Vector& speed : {Vector{12, 7}, Vector{-12, -7}}) {
            DvsRig rig(fullHdSetup(axes), 4);
            // The string is shared, so a message left by an earlier case would satisfy the search
            // at the end.
            DvsRig::printed.clear();
            for (int frame = 0; frame < 70; ++frame) {
                rig.seeMoved([&](double x, double y) {
                    // By frame 69 the pan alone has covered 828 quads in x, far more than the
                    // envelope of 192, so the border is reached; the opposite speed reaches it on
                    // the other side.
                    const double turn = 0.004 * frame;
                    return Vector{speed[0] * frame - turn * y, speed[1] * frame + turn * x};
                });
                ASSERT_TRUE(staysInside(rig)) << axes << " axes, frame " << frame;
                if (frame % 20 == 19) {
                    // The zoom goes from 4 to 3 after frame 19 and to 1 after frames 39 and 59.
                    // The table is fetched again without a new frame, so the correction has to fit
                    // the wider crop at once.
                    ASSERT_EQ(qv_dvs2_set_digital_zoom_magnitude(rig.context, frame == 19 ? 3 : 1), QV_OK);
                    ASSERT_EQ(qv_dvs2_get_morph_table(rig.context, rig.table), QV_OK);
                    ASSERT_TRUE(staysInside(rig)) << axes << " axes, zoomed after frame " << frame;
                }
            }
            EXPECT_NE(DvsRig::printed.find("qv_dvs:Hit to border axis 1 on frame "), std::string::npos);
        }
    }
}

TEST(Stabilisation, ASlowPanPassesAndAFrameAllocatesNothing)
{
    DvsRig rig(fullHdSetup(2));
    const float quick[QV_DVS2_AXES] = {0.03f, 0.03f};
    qv_dvs2_set_cut_off_frequency(rig.context, quick);
    double furthest = 0;
    for (int frame = 0; frame < 60; ++frame) {
        rig.seeShifted(8.0 * frame, 0);
        // The centred crop reads 577 here, so this is the largest lag. The bound below comes to
        // 6.625 / 0.512, about 12.9 quads.
        furthest = std::max(furthest, rig.morph().chroma.sourceOf(480, 270)[0] - 577);
    }
    // A critically damped spring lags by at most speed / (e x angular frequency), and then catches up.
    EXPECT_NEAR(furthest, 954.0 / 1152 * 8 / (std::numbers::e * 2 * std::numbers::pi * 0.03), 1.5);
    EXPECT_NEAR(rig.morph().chroma.sourceOf(480, 270)[0], 577, 0.2);
    // The rolling shutter leans the picture for as long as the pan lasts.
    const double lean = rig.morph().chroma.sourceOf(480, 540)[0] - rig.morph().chroma.sourceOf(480, 0)[0];
    EXPECT_NEAR(lean, 954.0 / 1152 * 8 * 540 / std::hypot(480, 270), 0.6);

    // 480 is 8 * 60, the next step of the same pan, so an ordinary frame is counted and not a
    // rig's first.
    EXPECT_EQ(allocationsDuring([&] { rig.seeShifted(480, 0); }), 0u);
}

} // namespace
} // namespace qv::test

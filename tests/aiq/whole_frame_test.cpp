// Every algorithm together.
#include "sim/tuning/picture_records.h"
#include "tests/aiq/rig.h"
#include "tests/support/allocations.h"

#include <gtest/gtest.h>

namespace qv::test {
namespace {

/// The largest deviation from its mean of any channel, over 8 x 6 parts of the frame.
double unevenness(const sim::Statistics& statistics)
{
    // Stays at least 0, because the deviation enters as an absolute value.
    double worst = 0;
    for (int channel = 0; channel < sim::module::kChannelCount; ++channel) {
        const double mean = statistics.mean(channel);
        for (int y = 0; y < 6; ++y) {
            for (int x = 0; x < 8; ++x) {
                const sim::Area part{x / 8.0, y / 6.0, (x + 1) / 8.0, (y + 1) / 6.0};
                // Dividing by the whole frame's mean makes the result relative and independent of
                // exposure: 0.2 means that some part is 20% off its channel's mean. A channel
                // whose mean is 0 has no meaningful result.
                worst = std::max(worst, std::abs(statistics.mean(channel, part) / mean - 1));
            }
        }
    }
    return worst;
}

// Ends with a run of the algorithms, not with an exposure, so a caller that wants to measure the
// picture has to expose once more.
void runFor(Rig& rig, int frames)
{
    for (int i = 0; i < frames; ++i) {
        rig.expose();
        rig.runAll();
    }
}

TEST(WholeFrame, AVignettedFieldIsFlatFourSecondsAfterTheLightChanges)
{
    Rig rig;
    rig.camera.lens.vignetting = true;
    rig.camera.light.kelvin = 6500;
    rig.runAe();
    // Makes sure that the lens really darkens the field before the shading has had a chance to
    // adapt.
    EXPECT_GT(unevenness(rig.expose()), 0.2);
    runFor(rig, 30);

    rig.camera.light.kelvin = 2900;
    // Exposed after the change of light but before any algorithm has seen it.
    const double before = unevenness(rig.expose());
    runFor(rig, 120);
    const double after = unevenness(rig.expose());
    // The same bound on both sides: the change must first push the field over 3%, and the
    // algorithms must then bring it back.
    EXPECT_GT(before, 0.03);
    EXPECT_LT(after, 0.03);
}

TEST(WholeFrame, AllocatesNothingAndLeavesTheMakernoteNoLarger)
{
    RigSetup setup;
    setup.tuning.set(sim::shadingControlRecord(sim::ShadingControl::Estimated));
    Rig rig(sim::Scene::chart(), setup);
    const auto runWith = [&](int width, int height, double kelvin) {
        rig.gridWidth = width;
        rig.gridHeight = height;
        rig.camera.light.kelvin = kelvin;
        rig.crop.left = static_cast<std::uint16_t>(width);
        // Odd widths get one face and even widths none: 41, 43 and 45 against 12 and 32.
        rig.faces.resize(width % 2, {2000, 2000, 5000, 5000});
        for (int frame = 0; frame < 12; ++frame) {
            rig.paFrameKind = frame % 2;
            // Outside the counted lambda, so whatever the simulator allocates does not count.
            rig.expose();
            const std::size_t allocations = allocationsDuring([&] {
                rig.report();
                rig.runAf();
                // Has to come after runAf if the distance of 150 is to stand while the algorithms
                // below run.
                rig.af->distance_mm = 150;
                rig.runAe();
                rig.runAwb();
                rig.runGbce();
                rig.runDsd();
                rig.runPa();
            });
            EXPECT_EQ(allocations, 0U) << width << " x " << height << ", frame " << frame;
        }
        return qv_mkn_prepare(rig.makernote(), 0).size;
    };
    // The first two grids grow from round to round, 41 x 30, 43 x 31, 45 x 32 and 12 x 100, 101,
    // 102, but the last is the same each time. The returned sizes therefore belong to equal final
    // states, and a difference means that something was left over from the larger grids.
    const auto round = [&](int growth) {
        runWith(41 + 2 * growth, 30 + growth, 3000);
        runWith(12, 100 + growth, 4500);
        return runWith(32, 24, 6000);
    };
    rig.runAe();
    const std::uint32_t noteSize = round(0);
    EXPECT_EQ(round(1), noteSize);
    EXPECT_EQ(round(2), noteSize);
}

} // namespace
} // namespace qv::test

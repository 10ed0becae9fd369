/*
 * Checks the black levels, saturation, colour matrix and lens-shading tables that are derived for
 * a picture. Rules that stand alone are called directly with small hand-made tables; the rest runs
 * in a closed loop, where ShadingRig takes a frame, runs the adaptor and applies its shading
 * before the next frame. State builds up over the frames, so several tests depend on how many ran
 * before a change. Grid weights are shares of 256, and a table gain of 4096 stands for 1.
 */
#include "aiq/pa/black_levels.h"
#include "aiq/pa/brightness_factor.h"
#include "aiq/pa/shading_schedule.h"
#include "aiq/pa/shading_trial.h"
#include "sim/tuning/picture_records.h"
#include "tests/aiq/ae_rig.h"

#include <gtest/gtest.h>

namespace qv::test {
namespace {

using namespace aiq::pa;

/// The closed loop behind a vignetting lens, with white balance given.
class ShadingRig : public AeRig {
public:
    explicit ShadingRig(sim::Scene scene = sim::Scene(), RigSetup setup = {})
        : AeRig(std::move(scene), std::move(setup))
    {
        camera.lens.vignetting = true;
        camera.lens.position = static_cast<int>(sim::module::focusPosition(1000));
        gridWidth = 36;
        gridHeight = 24;
    }

    // Returns the output of the last frame only, though the shading of each frame is applied. A
    // null `shading` after several frames therefore says nothing about the earlier ones. `frames`
    // must be at least 1, as the result is dereferenced.
    const qv_aiq_pa_output& adapt(int frames = 1)
    {
        const qv_aiq_pa_output* adapted = nullptr;
        for (int i = 0; i < frames; ++i) {
            run();
            adapted = &runPa();
            applyShading(*adapted);
        }
        return *adapted;
    }

    Weights weights() const { return note<std::uint16_t>(QV_MKN_FMT_U16, 51); }
};

TEST(Adaptor, BlackLevelsAreInterpolatedByGainAndTime)
{
    // Gains are 16.16 fixed point in the measured table but plain floats in the query.
    constexpr std::uint32_t kOne = 65536;
    const std::vector<tuning::BlackLevel> measured{{20'000, 2 * kOne, {4000, 1}},
                                                   {10'000, kOne, {1000, 1}},
                                                   {5000, 8 * kOne, {9000, 1}},
                                                   {20'000, kOne, {3000, 1}},
                                                   {10'000, 2 * kOne, {1400, 1}}};
    // Gain is interpolated within each measured time first, then the results by time, with both
    // held to the measured range. At 12.5 ms and gain 4, the 10 ms entries end at 1400 and the 20
    // ms ones at 4000, and a quarter of the way between is 2050. The entry for gain 8 belongs to 5
    // ms and plays no part.
    const auto at = [&](int timeUs, float gain) { return blackLevelsFor(measured, {timeUs, gain})[0]; };
    EXPECT_EQ(at(15'000, 1.5F), (1000 + 1400 + 3000 + 4000) / 4);
    EXPECT_EQ(at(10'000, 1.25F), 1100);
    EXPECT_EQ(at(12'500, 4), 1400 + 650);
    EXPECT_EQ(at(90'000, 0.5F), 3000);
    // A negative time is held to 5 ms, whose single entry answers for whatever gain is asked, even
    // NaN.
    EXPECT_EQ(at(-1, NAN), 9000);
    EXPECT_EQ(blackLevelsFor({}, {1000, 1}), BlackLevels{});
}

TEST(Adaptor, SaturationFollowsTheTableOrElseTheGain)
{
    tuning::CalibrationSet calibration;
    const auto factor = [&](std::int32_t brightness, float gain) {
        const qv_aiq_exposure exposure{1000, gain};
        return brightnessFactor(calibration, brightness, &exposure);
    };
    for (const auto& [gain, expected] : {std::pair{1.0F, 1.1}, {4, 1.0}, {10, 0.9}, {32, 0.8}, {NAN, 1.0}})
        EXPECT_NEAR(factor(500, gain), expected, 1e-6) << gain;
    calibration.cmc.analogGain = {.table = {{4 * 65536, 0}}};
    EXPECT_EQ(factor(500, 4), 1);

    // The gain stays at 1, which gave 1.1 without a table, so these results show that the table
    // takes over. Its entries are out of order on purpose: 250 lies midway between 100 and 400 and
    // gives 100 percent. Brightness 0 gives the neutral 1 instead of the lowest entry, and 65536 +
    // 50 must not wrap round to 50.
    calibration.records.saturation = {true, {{400, 120}, {100, 80}}};
    for (const auto& [brightness, expected] : {std::pair{0, 1.0}, {50, 0.8}, {250, 1.0}, {65536 + 50, 1.2}})
        EXPECT_NEAR(factor(brightness, 1), expected, 1e-6) << brightness;
}

TEST(Adaptor, TheMatrixIsThatOfTheLightAndFadesInTheDark)
{
    ShadingRig rig;
    rig.aeSettings.manual_analog_gain = 1;
    rig.aeSettings.manual_exposure_time_us = 20'000;
    const sim::ColourMatrix ideal = sim::sensorToSrgb(5000);
    for (const double level : {100, 12, 3}) {
        // Solves for the light that brings the mean to `level` out of 256 at the fixed exposure.
        rig.camera.light.lux = level / 256 / (0.18 * 20'000 * sim::module::kSignalPerLuxUs);
        const qv_aiq_pa_output& result = rig.adapt(2);
        EXPECT_NEAR(result.mean_level * 256, level, 1.5);
        // The matrix fades into the identity between levels 20 and 5. Level 12 keeps 7/15 of the
        // ideal matrix, level 100 all of it and level 3 none.
        const double share = std::clamp((result.mean_level * 256 - 5) / 15.0, 0.0, 1.0);
        for (int i = 0; i < 9; ++i)
            EXPECT_NEAR(result.color_matrix[i], share * ideal[i] + (i % 4 == 0 ? 1 - share : 0), 0.01);
        EXPECT_EQ(result.black_levels[3], sim::module::kBlackLevel * 256);
    }
}

TEST(Adaptor, DoesWhatItCanWithoutItsInputs)
{
    const auto tuned = [](const auto& edit) {
        RigSetup setup{.maxGridWidth = 36, .maxGridHeight = 24};
        edit(setup.tuning.remove(0x106));
        return setup;
    };
    qv_aiq_pa_settings settings{};
    qv_aiq_pa_output* result = nullptr;
    const Rig unshaded(sim::Scene(), tuned([](sim::Tuning& tuning) { tuning.remove(10); }));
    EXPECT_EQ(qv_aiq_pa_run(unshaded.handle(), &settings, &result), QV_ERR_DATA);

    ShadingRig noGrids(sim::Scene(), tuned([](sim::Tuning& tuning) { tuning.set(sim::shadingGridsRecord({})); }));
    EXPECT_GT(noGrids.runPa().color_matrix[0], 1) << "before the first statistics";
    EXPECT_EQ(noGrids.adapt().shading, nullptr);

    ShadingRig noSensor(sim::Scene(), tuned([](sim::Tuning& tuning) { tuning.remove(2); }));
    noSensor.crop.width /= 2;
    // The crop was halved, yet the tables keep their full 17 columns: without this record the crop
    // is not followed.
    EXPECT_EQ(noSensor.adapt().shading->head->width, 17);

    // The frame before has already received its tables, but a still must get them again.
    settings = {QV_AIQ_FRAME_STILL, nullptr, &*noSensor.awb, nullptr};
    ASSERT_EQ(qv_aiq_pa_run(noSensor.handle(), &settings, &result), QV_OK);
    EXPECT_NE(result->shading, nullptr);
}

TEST(Shading, GridsAreWeightedInMiredWhenWarmAndInKelvinWhenCool)
{
    // The grids are out of order, and the weights start at 7 to show that each is overwritten. At
    // 4000 K the mireds are 250 between 154 and 351, so the 6500 K grid gets 101/197 of 256, or
    // 131. At 6000 K it gets 3150/3650 in kelvin, or 221.
    const std::array<std::uint32_t, 3> grids{6500, 2000, 2850};
    for (const auto& [cct, expected] :
         {std::pair{4000, Weights{131, 0, 125}}, {6000, {221, 0, 35}}, {9000, {256, 0, 0}}, {0, {0, 256, 0}}}) {
        Weights weights(3, 7);
        weighByTemperature(grids, cct, weights);
        EXPECT_EQ(weights, expected) << cct;
    }
}

TEST(Shading, ACropGetsItsPartOfTheTablesAtOnce)
{
    ShadingRig rig;
    rig.adapt();
    EXPECT_EQ(rig.adapt(3).shading, nullptr);

    // Sets both the left edge and the width to half, which selects the right half: columns 8 to 16
    // of the 17.
    rig.crop.left = rig.crop.width /= 2;
    const qv_aiq_shading* half = rig.adapt().shading;
    ASSERT_NE(half, nullptr);
    ASSERT_EQ(half->head->width, 9);
    ASSERT_EQ(half->head->height, 13);
    // A stride of 7 samples all four planes, which lie one after another, without checking every
    // node.
    for (int i = 0; i < 4 * 9 * 13; i += 7) {
        const double gain = sim::module::shadingGain(i / (9 * 13), 5000, (8 + i % 9) / 16.0, i / 9 % 13 / 12.0);
        EXPECT_NEAR(half->tables[i] / 4096.0, gain, 0.005);
    }
}

TEST(Shading, ASmallChangeOfLightIsFollowedInStepsAndALargeOneAtOnce)
{
    ShadingSchedule schedule(ShadingTuning(std::nullopt), 2);
    std::uint64_t timeUs = 1'000'000;
    // Time runs on from one call to the next, as does the schedule's state, so the order of the
    // expectations matters. Each pair is a frame that published and its second weight.
    const auto published = [&](std::uint32_t cct, const Weights& target, int frames) {
        std::vector<std::pair<int, int>> frameAndWeight;
        for (int frame = 0; frame < frames; ++frame) {
            const ShadingConditions now{.cct = cct, .timeUs = timeUs += 50'000};
            const auto action = schedule.decide(now);
            if (action == ShadingSchedule::Action::NewTarget)
                schedule.setTarget(target, now.timeUs);
            if (action != ShadingSchedule::Action::None && schedule.advance(now))
                frameAndWeight.emplace_back(frame, schedule.weights()[1]);
        }
        return frameAndWeight;
    };
    using Events = std::vector<std::pair<int, int>>;
    // At 50 ms a frame, the hold ends at frame 20. The thirds of 240 are 80, 160 and 240, and half
    // of the way to each gives 40, 100 and 170.
    EXPECT_EQ(published(5000, {256, 0}, 1), (Events{{0, 0}}));
    // After the hold time of a second, each step goes half of the way to 1/3, 2/3 and all of the target.
    EXPECT_EQ(published(5500, {16, 240}, 40), (Events{{20, 40}, {23, 100}, {26, 170}}));
    EXPECT_EQ(published(3000, {200, 56}, 40), (Events{{0, 56}}));
    EXPECT_EQ(published(3000, {193, 63}, 80), Events{}) << "too little to notice";
}

TEST(Shading, TheEstimatorTellsLightsOfOneTemperatureApart)
{
    // Plain, the frame is judged as a whole; with a subject in it, by its regions.
    const sim::Surface wall{sim::surface::kGrey, 1000, 1};
    const sim::Surface subject{{0.4F, 0.05F, 0.05F}, 1000, 30};
    for (const sim::Scene& scene : {sim::Scene(wall), sim::Scene(wall).fill({0.05, 0.05, 0.3, 0.2}, subject)}) {
        for (const auto control : {sim::ShadingControl::ByTemperature, sim::ShadingControl::Estimated}) {
            RigSetup setup;
            setup.tuning.set(sim::shadingControlRecord(control));
            // The grids lie only 100 K apart, so temperature gives the second one nothing, while
            // the estimator must give it nearly everything.
            setup.tuning.set(sim::shadingGridsRecord({{1, 4900, 2000}, {12, 4800, 5000}}));
            ShadingRig rig(scene, setup);
            rig.camera.noise.sensor = 0;
            rig.adapt(130);
            EXPECT_NEAR(rig.weights().at(1), control == sim::ShadingControl::Estimated ? 256 : 0, 40);
        }
    }
}

TEST(Shading, AFrameThatTellsNothingKeepsTheWeightsOfItsTemperature)
{
    RigSetup setup;
    setup.tuning.remove(0x106);
    ShadingRig rig(sim::Scene({sim::surface::kWhite, 1000, 1}), setup);
    // Bright light, a white wall and a long fixed exposure leave the frame nothing to judge the
    // light by.
    rig.camera.light.lux = 1e5;
    rig.aeSettings.manual_analog_gain = 1;
    rig.aeSettings.manual_exposure_time_us = 30'000;
    rig.adapt(40);
    const Weights before = rig.weights();
    // Only the reported temperature changes. It is a large change, so a single frame must bring
    // the new weights.
    rig.awb->cct = 2500;
    rig.adapt();
    EXPECT_EQ(rig.weights(), (Weights{256, 0, 0, 0}));
    EXPECT_NE(before, rig.weights());
}

TEST(Shading, ATrialTakesTheGridsOfANewCrop)
{
    // One light, whose red gain doubles on the right half of the grid. The frame was corrected by its own tables, so
    // trying that light on it must leave no colour, whatever part of the grid the crop takes.
    constexpr int kWidth = 8;
    constexpr int kHeight = 4;
    tuning::Shading shading{.width = kWidth, .height = kHeight};
    tuning::ShadingGrid& grid = shading.grids.emplace_back();
    grid.gains.assign(std::size_t{4} * kWidth * kHeight, 4096);
    constexpr std::size_t kRedPlane = 1; // in the order GRBG
    for (int y = 0; y < kHeight; ++y)
        for (int x = kWidth / 2; x < kWidth; ++x)
            grid.gains[kRedPlane * kWidth * kHeight + static_cast<std::size_t>(y * kWidth + x)] = 8192;

    // Equal channels mean a frame without colour once its own tables have been applied.
    std::vector<qv_aiq_color_cell> cells(16 * 8, {100, 100, 100, 100, 0});
    const aiq::ColorGrid frame{cells, 16, 8};
    const GridCrop whole{0, 0, {kWidth, kHeight}};
    const GridCrop rightHalf{kWidth / 2, 0, {kWidth / 2, kHeight}};
    const Weights onlyLight{256};
    ShadingTables wholeTables(shading);
    wholeTables.mix(onlyLight, whole);
    ShadingTables halfTables(shading);
    halfTables.mix(onlyLight, rightHalf);

    ShadingTrial trial(shading, tuning::BayerOrder::Grbg, {16, 8});
    ASSERT_TRUE(trial.load(frame, whole, wholeTables));
    EXPECT_LT(trial.tryLight(0).value(), 1e-3F);
    ASSERT_TRUE(trial.load(frame, rightHalf, halfTables));
    EXPECT_LT(trial.tryLight(0).value(), 1e-3F);
    // Going back to the whole grid shows that nothing of the smaller crop is left in the trial.
    ASSERT_TRUE(trial.load(frame, whole, wholeTables));
    EXPECT_LT(trial.tryLight(0).value(), 1e-3F);

    // The measure does see tables that do not belong to the crop.
    ASSERT_TRUE(trial.load(frame, whole, halfTables));
    // The right half's tables double red everywhere, while the light does so only on the right, so
    // colour remains on the left.
    EXPECT_GT(trial.tryLight(0).value(), 0.01F);
}

} // namespace
} // namespace qv::test

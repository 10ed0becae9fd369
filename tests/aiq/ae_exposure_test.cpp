// Auto exposure in closed loop. The levels and exposures are those that the simulated sensor really had.
#include "aiq/ae/auto_exposure.h"
#include "aiq/statistics/statistics_handler.h"
#include "common/status.h"
#include "tests/aiq/ae_rig.h"
#include "tests/support/allocations.h"

#include <gtest/gtest.h>

#include <limits>

namespace qv::test {
namespace {

using sim::module::kLineTimeUs;
namespace offset = sim::exposure_offset;

// Frame budget for AE to arrive from its starting exposure. Tests that meter dark or high-contrast
// scenes allow twice as many.
constexpr int kSettleFrames = 45;
// Level that AE aims at on an even grey scene. Other expectations derive from it: a quarter of it
// at night, half of it with a tuned offset of one stop down.
constexpr double kGreyLevel = 127;
// Left, top, right and bottom as fractions of the frame, so this patch covers 4% of it.
constexpr sim::Area kMiddle{0.4, 0.4, 0.6, 0.6};

// Reflectances above 1 are allowed and stand for lamps, as with the value 20 below.
sim::Surface grey(float reflectance)
{
    return {{reflectance, reflectance, reflectance}};
}

/// Changes the light by some stops. Returns from which frame on AE stayed converged and within 10% of the old level.
int framesToRecover(AeRig& rig, double stops, int frames)
{
    // Recovery is judged against the scene's own settled level, not kGreyLevel, so scenes with
    // another target work too. The rig must have settled before the call.
    const double before = rig.level();
    rig.camera.light.lux *= std::exp2(stops);
    int recovered = 0;
    for (int frame = 1; frame <= frames; ++frame) {
        // Remembers the frame after the latest bad one: with frames 1 to 12 and 20 bad, the result
        // is 21. It is 0 if no frame was bad, and frames + 1 if the last one still was, which
        // exceeds every limit up to frames.
        if (!rig.run().converged || std::abs(rig.level() / before - 1) > 0.1)
            recovered = frame + 1;
    }
    return recovered;
}

/// The largest total exposure over the smallest.
double rippleOver(AeRig& rig, int frames)
{
    // Taken before the first run, so a jump on the very first frame counts as ripple. A steady
    // exposure gives exactly 1.
    double least = rig.exposed().totalExposure();
    double most = least;
    for (int frame = 0; frame < frames; ++frame) {
        rig.run();
        least = std::min(least, rig.exposed().totalExposure());
        most = std::max(most, rig.exposed().totalExposure());
    }
    return most / least;
}

// Settles the rig, steps the light, then demands both a recovery in time and a steady exposure
// afterwards. Four stops up lead from 4000 to 64000 lux, four stops down lead back.
void expectRecovery(const sim::Scene& scene, double stops, int withinFrames)
{
    SCOPED_TRACE(stops);
    AeRig rig(scene);
    rig.camera.light.lux = stops > 0 ? 4000 : 64000; // bright enough at both ends for the same target
    rig.run(2 * kSettleFrames);
    // Watching 30 frames past the limit catches an AE that arrives in time but drifts off or
    // oscillates later, because a late bad frame raises the returned number.
    const int frames = framesToRecover(rig, stops, withinFrames + 30);
    EXPECT_LE(frames, withinFrames);
    const double ripple = rippleOver(rig, 30);
    EXPECT_LT(ripple, 1.01);
}

TEST(AeExposure, SettlesOnGreyAndRecoversFromAStep)
{
    for (const double lux : {200, 1000, 50000}) {
        AeRig rig;
        rig.camera.light.lux = lux;
        // Before any frame has been measured the start is the same for all three light levels.
        EXPECT_NEAR(rig.run(0).exposure->total_exposure, 15000, 50);
        EXPECT_TRUE(rig.run(kSettleFrames).converged);
        EXPECT_NEAR(rig.level(), kGreyLevel, 4) << lux;
        // The exposure reported as in effect has to match the sensor's own registers to 0.1%,
        // otherwise AE would attribute a measured level to the wrong exposure.
        EXPECT_NEAR(rig.inEffect().exposure.total_exposure / rig.exposed().totalExposure(), 1, 0.001);
        EXPECT_FLOAT_EQ(rig.result->exposure->aperture, sim::module::kFNumber);
        EXPECT_EQ(rig.note<std::int32_t>(QV_MKN_FMT_S32, 57), std::vector{rig.result->exposure->total_exposure});
        // The parentheses matter: this is five entries of 127, while braces would make a vector of
        // the two values 5 and 127.
        EXPECT_EQ(rig.note<std::int32_t>(QV_MKN_FMT_S32, 73), std::vector(5, 127));
    }
    expectRecovery(sim::Scene(), 4, 40);
}

TEST(AeExposureSweep, RecoversFromEveryStep)
{
    for (const double stops : {-4, -2, 2, 4}) {
        expectRecovery(sim::Scene(), stops, 40);
        expectRecovery(sim::Scene::ramp(sim::surface::kBlack, sim::surface::kWhite), stops, 75);
    }
}

TEST(AeExposure, TheTargetFollowsHighlightsLowLightAndFaces)
{
    // With the surroundings at 127 the patch would need 127 * 0.7 / 0.18, about 494, and clip.
    // Holding it at 0.8 * 255 = 204 instead leaves the surroundings near 52.
    AeRig lamp(sim::Scene(grey(0.18f)).fill(kMiddle, grey(0.7f)));
    lamp.run(2 * kSettleFrames);
    EXPECT_NEAR(lamp.level(kMiddle), 0.8 * 255, 8);

    // A lamp too bright to save is given up: the rest stays at the lowest mid-tone, which the target mode moves.
    const sim::Area small{0.42, 0.42, 0.58, 0.58};
    // Saving this lamp at 204 would press the surroundings down to 204 * 0.18 / 20, about 2.
    AeRig glare(sim::Scene(grey(0.18f)).fill(small, grey(20)));
    glare.run(2 * kSettleFrames);
    // The left strip ends at 0.3 and the lamp starts at 0.42, so the lamp does not enter this
    // mean.
    const double normal = glare.level({0, 0, 0.3, 1});
    EXPECT_NEAR(normal, 32, 4);
    glare.aeSettings.target_mode = QV_AIQ_TARGET_SHADOWS;
    glare.run(2 * kSettleFrames);
    EXPECT_GT(glare.level({0, 0, 0.3, 1}), 1.25 * normal);

    AeRig night;
    night.camera.light.lux = 15;
    night.run(2 * kSettleFrames);
    EXPECT_NEAR(night.level(), kGreyLevel / 4, 3);
    EXPECT_TRUE(night.result->flags & QV_AIQ_AE_FLASH_RECOMMENDED);

    const sim::Area face{0.375, 0.375, 0.625, 0.625};
    AeRig backlit(sim::Scene(grey(0.9f)).fill(face, grey(0.1f)));
    backlit.run(kSettleFrames);
    // Baseline with no face reported. The dark face is outweighed by a background nine times
    // brighter.
    const double unseen = backlit.level(face);
    backlit.faces = {{.left = 100, .top = 100, .right = 101, .bottom = 101}}; // smaller than a cell
    backlit.run(15);
    EXPECT_NEAR(backlit.level(face), unseen, 1);
    // Coordinates run from 0 to 8192: 3072 / 8192 = 0.375 and 5120 / 8192 = 0.625, exactly the
    // dark patch. The tiny face stays in the list, so it must not spoil the effect of the real
    // one.
    backlit.faces.push_back({.left = 3072, .top = 3072, .right = 5120, .bottom = 5120});
    backlit.run(2 * kSettleFrames);
    EXPECT_GT(backlit.level(face), 1.2 * unseen);
}

TEST(AeExposure, MetersWhereItIsToldOnAnyGrid)
{
    // The measured areas stop short of the edge at 0.5, so cells that mix both halves do not
    // disturb the levels.
    const sim::Area left{0, 0, 0.45, 1};
    const sim::Area right{0.55, 0, 1, 1};
    AeRig rig(sim::Scene(grey(0.1f)).fill({0.5, 0, 1, 1}, grey(0.4f)));
    // About 0.79 across and half way down. The settings keep only a pointer, so the point must
    // outlive the runs that use it.
    const qv_aiq_point onTheRight{6500, 4096};
    rig.aeSettings.point = &onTheRight;
    rig.run(kSettleFrames);
    EXPECT_NEAR(rig.level(right), kGreyLevel, 4);

    const qv_aiq_rect onTheLeft{0, 0, 3000, 8192};
    // The point is cleared first, so that the window alone decides. The right half is four times
    // brighter, which makes a wrong choice of area obvious.
    rig.aeSettings.point = nullptr;
    rig.aeSettings.window = &onTheLeft;
    rig.run(kSettleFrames);
    EXPECT_NEAR(rig.level(left), kGreyLevel, 4);

    for (const auto [width, height] : {std::array{48, 36}, {20, 400}, {400, 8}}) {
        rig.gridWidth = width;
        rig.gridHeight = height;
        // Scene and window stay the same, so a new grid shape alone must not move the exposure.
        // The ripple includes the step from the previous grid, because its baseline is read before
        // the first frame on the new one.
        EXPECT_LT(rippleOver(rig, 10), 1.01) << width << " x " << height;
    }
}

TEST(AeExposure, ManualValuesReachTheSensor)
{
    AeRig rig;
    rig.run(kSettleFrames);

    // A lock is the last result given back as manual values.
    const sim::SensorRegisters settled = rig.exposed();
    rig.aeSettings.manual_exposure_time_us = rig.result->exposure->exposure_time_us;
    rig.aeSettings.manual_analog_gain = rig.result->exposure->analog_gain;
    rig.camera.light.lux *= 3;
    // Converged is expected although the light has tripled: with time and gain both manual, AE has
    // nothing left to adjust.
    EXPECT_TRUE(rig.run(6).converged);
    EXPECT_EQ(rig.exposed().coarseLines, settled.coarseLines);
    EXPECT_EQ(rig.exposed().analogCode, settled.analogCode);

    // The locked analog gain is still set here, yet the total gain must come out as exactly 4 for
    // ISO 400.
    rig.aeSettings.manual_iso = 400;
    for (const int timeUs : {20, 500, 20000, 33333, 250000}) {
        rig.aeSettings.manual_exposure_time_us = timeUs;
        rig.run(4);
        // The sensor exposes whole lines, so the time may miss the request by up to one line time.
        EXPECT_NEAR(rig.exposed().exposureUs(), timeUs, kLineTimeUs);
        EXPECT_EQ(rig.exposed().gain(), 4);
        EXPECT_EQ(rig.result->exposure->iso, 400);
    }

    // A value of -1 hands the time back to AE. With the gain still fixed by the ISO, only the time
    // can bring the level to its target.
    rig.aeSettings.manual_exposure_time_us = -1;
    rig.run(kSettleFrames);
    EXPECT_EQ(rig.exposed().gain(), 4);
    EXPECT_NEAR(rig.level(), kGreyLevel, 4);

    rig.aeSettings.manual_iso = -1;
    rig.aeSettings.manual_analog_gain = -1;
    // The reverse case: the time is fixed and the gain has to reach the target alone.
    rig.aeSettings.manual_exposure_time_us = 4000;
    rig.run(15);
    EXPECT_NEAR(rig.exposed().exposureUs(), 4000, kLineTimeUs);
    EXPECT_NEAR(rig.level(), kGreyLevel, 4);
}

TEST(AeExposure, EvScalesTheTargetThatItFreezes)
{
    AeRig rig(sim::Scene::ramp(sim::surface::kBlack, sim::surface::kWhite));
    rig.run(kSettleFrames);
    // The level at EV 0 serves as reference, since a ramp need not settle at kGreyLevel.
    const double neutral = rig.level();
    // The expected ratios are 0.5, 0.25 and about 1.19. The last value stays set for the change of
    // scene below.
    for (const float ev : {-1.0f, -2.0f, 0.25f}) {
        rig.aeSettings.ev = ev;
        rig.run(30);
        EXPECT_NEAR(rig.level() / neutral, std::exp2(ev), 0.05) << ev;
    }
    // While an EV is set, the target found on the ramp stays in force. The new scene must
    // therefore settle at 1.19 times the ramp's neutral level, not at a target of its own.
    rig.camera.setScene(sim::Scene());
    rig.run(kSettleFrames);
    EXPECT_NEAR(rig.level() / neutral, std::exp2(0.25), 0.05);

    RigSetup darker;
    // The negative value wraps to the unsigned pattern of a signed 32-bit field. It means one stop
    // down: 127 becomes about 64.
    darker.tuning.set(sim::exposureRecord().setU32(offset::kEvOffset, -65536));
    AeRig tuned(sim::Scene(), darker);
    tuned.run(kSettleFrames);
    EXPECT_NEAR(tuned.level(), kGreyLevel / 2, 3);
}

TEST(AeExposure, BracketsAreFourTimesApart)
{
    for (const double lux : {5000, 3}) { // the dark scene needs digital gain
        AeRig rig;
        rig.camera.light.lux = lux;
        rig.run(kSettleFrames);
        const double current = rig.exposed().totalExposure();
        // Comparing two booleans checks both directions: digital gain in the dark scene, none to
        // speak of in the bright one.
        EXPECT_EQ(rig.exposed().digitalGain() > 1.2, lux < 10);

        qv_aiq_ae_bracket_request request{QV_AIQ_AE_BRACKET_AROUND_CURRENT, &rig.timing, rig.result};
        qv_aiq_ae_bracket_set* set = nullptr;
        // Captures by reference, so the change of request.mode further down takes effect in the
        // second call. It returns void, as the ASSERT macros require.
        const auto expectTotals = [&](std::array<double, 3> totals) {
            ASSERT_EQ(qv_aiq_ae_bracket(rig.handle(), &request, &set), QV_OK);
            ASSERT_EQ(set->count, 3);
            for (int i = 0; i < 3; ++i) {
                rig.apply(*set->outputs[i]);
                EXPECT_NEAR(rig.camera.sensor.written().totalExposure() / totals[i], 1, 0.01) << lux << " lux, " << i;
            }
        };
        // The order is part of the contract: current, longer, shorter. A total of 20000 gives
        // 20000, 80000 and 5000.
        expectTotals({current, 4 * current, current / 4});
        request.mode = QV_AIQ_AE_BRACKET_FIXED;
        expectTotals({10000, 10000, 10000});
    }
}

TEST(AeExposure, RefusesBadArguments)
{
    AeRig rig;
    // Starts out non-null, so the check for nullptr below proves that the refused call cleared it.
    qv_aiq_ae_output* result = &const_cast<qv_aiq_ae_output&>(rig.run(0));
    EXPECT_EQ(qv_aiq_ae_run(rig.handle(), nullptr, &result), QV_ERR_ARGUMENT);
    EXPECT_EQ(result, nullptr);
    EXPECT_EQ(qv_aiq_ae_run(nullptr, &rig.aeSettings, &result), QV_ERR_ARGUMENT);
    EXPECT_EQ(qv_aiq_ae_run(rig.handle(), &rig.aeSettings, nullptr), QV_ERR_ARGUMENT);
    // NaN compares false with everything, so a plain test against a lower and an upper limit would
    // let it pass.
    rig.aeSettings.ev = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(qv_aiq_ae_run(rig.handle(), &rig.aeSettings, &result), QV_ERR_ARGUMENT);

    qv_aiq_ae_bracket_set* set = qv_aiq_ae_bracket_init();
    // An unknown mode, and a bracket around the current exposure that lacks the timing and the AE
    // result it starts from.
    const qv_aiq_ae_bracket_request refused[] = {{3}, {QV_AIQ_AE_BRACKET_AROUND_CURRENT}};
    for (const qv_aiq_ae_bracket_request& request : refused)
        EXPECT_EQ(qv_aiq_ae_bracket_run(&request, set), QV_ERR_ARGUMENT);
    EXPECT_EQ(qv_aiq_ae_bracket_run(nullptr, set), QV_ERR_ARGUMENT);
    EXPECT_EQ(set->count, 5);

    const qv_aiq_ae_bracket_request fixed{QV_AIQ_AE_BRACKET_FIXED};
    EXPECT_EQ(qv_aiq_ae_bracket_run(&fixed, nullptr), QV_ERR_ARGUMENT);
    EXPECT_EQ(qv_aiq_ae_bracket_run(&fixed, set), QV_OK);
    EXPECT_EQ(set->outputs[2]->exposure->exposure_time_us, 10000);
    // A bracket has three outputs, so a set that offers two is refused.
    set->count = 2;
    EXPECT_EQ(qv_aiq_ae_bracket_run(&fixed, set), QV_ERR_ARGUMENT);
    qv_aiq_ae_bracket_deinit(set);
}

TEST(AeExposure, KeepsItsTotalWithoutWhatItNeeds)
{
    AeRig rig;
    const std::int32_t first = rig.run(0).exposure->total_exposure;
    std::array<qv_aiq_color_cell, 64> cells{};
    const qv_aiq_color_grid grid{cells.data(), 8, 8};
    // One frame has a grid but no exposure, the next an exposure but no grid. A level means
    // nothing without the exposure that produced it, so both must leave the total as it was and
    // report no convergence. The grid is black; taken at face value it would push the exposure up.
    const qv_aiq_frame_statistics withoutExposure{1, nullptr, nullptr, &grid};
    const qv_aiq_frame_statistics withoutGrid{2, rig.result};
    for (const qv_aiq_frame_statistics& frame : {withoutExposure, withoutGrid}) {
        ASSERT_EQ(qv_aiq_statistics_set(rig.handle(), &frame), QV_OK);
        EXPECT_EQ(rig.runAe().exposure->total_exposure, first);
        EXPECT_FALSE(rig.result->converged);
    }

    AeRig disabled(sim::Scene(), tunedWith(offset::kEnabled, 0));
    EXPECT_EQ(disabled.run(5).exposure->exposure_time_us, 15000);
}

TEST(AeExposure, TheSampleRecordHoldsTheDefaultsAndAnEmptyOneIsSurvived)
{
    RigSetup recorded;
    RigSetup bare;
    recorded.tuning.set(sim::exposureRecord());
    bare.tuning.remove(0x105);
    AeRig with(sim::Scene::chart(), recorded);
    AeRig without(sim::Scene::chart(), bare);
    for (const double lux : {20, 500, 9000}) {
        with.camera.light.lux = without.camera.light.lux = lux;
        // Both rigs run in step and are compared on every frame, so a differing default shows
        // during the transitions too, not only in the settled state.
        for (int frame = 0; frame < 15; ++frame)
            ASSERT_EQ(with.run().exposure->total_exposure, without.run().exposure->total_exposure);
    }

    for (const int programs : {0, 1}) {
        sim::TuningRecord zeros = sim::exposureRecord();
        std::ranges::fill(zeros.body, 0);
        // Enabled has to be set again after the zeroing, or the disabled path would be tested
        // instead. The loop covers no program at all and one program full of zeros.
        bare.tuning.set(zeros.setU32(offset::kEnabled, 1).setU32(12, 31).setU8(offset::kProgramCount, programs));
        AeRig rig(sim::Scene::chart(), bare);
        rig.faces = {{.right = 4096, .bottom = 4096}};
        const qv_aiq_exposure& exposure = *rig.run(6).exposure;
        EXPECT_GT(exposure.total_exposure, 0);
        // Catches both infinity and NaN, the results of dividing by a zero tuning value.
        EXPECT_TRUE(std::isfinite(exposure.analog_gain * exposure.digital_gain));
    }
}

TEST(AeExposure, ClaimsThePercentilesOfHighlightsAndFlashFirst)
{
    // Three places are left: the highlight level and the two that tell a high-contrast scene take them.
    const tuning::CalibrationSet uncalibrated;
    aiq::StatisticsHandler statistics(uncalibrated, {8, 8});
    for (int i = 0; i < 17; ++i)
        ASSERT_TRUE(statistics.registerPercentile(0.7F + 0.01F * static_cast<float>(i)));
    // Construction fails once the places run out, but percentiles claimed before that stay
    // registered. This is what makes the order of the claims visible below.
    EXPECT_THROW(aiq::AutoExposure(uncalibrated, aiq::PersistentData(), statistics, tuning::Makernote()), Error);

    std::array<qv_aiq_color_cell, 64> cells{};
    for (std::size_t i = 0; i < cells.size(); ++i) {
        // Evenly spread levels 2, 6, 10 up to 63 * 4 + 2 = 254, which still fits a byte.
        const auto level = static_cast<std::uint8_t>(i * 4 + 2);
        cells[i] = {level, level, level, level, 0};
    }
    const qv_aiq_color_grid grid{cells.data(), 8, 8};
    qv_aiq_exposure exposure{10000, 1, 1, -1, 10000, 0, 100};
    qv_aiq_ae_output ae{nullptr, &exposure};
    const aiq::Histogram& luma = statistics.set({0, &ae, nullptr, &grid}).histograms()->raw.green;
    // The darkest cell is 2, so a claimed percentile is above 1, and a fraction that found no
    // place must not be.
    const auto found = [&](float fraction) { return luma.percentile(fraction) > 1; };
    EXPECT_TRUE(found(65077.0F / 65536) && found(0.1F) && found(0.9F));
    EXPECT_FALSE(found(0.05F) || found(0.95F) || found(0.5F) || found(0.12F) || found(0.3F));
}

TEST(AeExposure, AFrameAllocatesNothing)
{
    AeRig rig(sim::Scene::chart());
    rig.faces = {{.right = 4096, .bottom = 4096}};
    // Anything set up on the first run happens here, outside the count.
    rig.run(0);
    for (int frame = 0; frame < 12; ++frame) {
        // Exposing the simulated frame stays outside the lambda, so that only AE's own allocations
        // are counted.
        rig.expose();
        EXPECT_EQ(allocationsDuring([&] { rig.runAe(); }), 0u);
    }
}

// ---- Flash

/// Runs a still until the sensor has exposed its main flash. Returns the flash states that AE went through.
std::vector<std::uint32_t> takeFlashStill(AeRig& rig)
{
    // The kind stays on still after the return; a caller that wants preview again must set it.
    rig.aeSettings.frame_kind = QV_AIQ_FRAME_STILL;
    std::vector<std::uint32_t> states;
    for (int frame = 0; frame < 20; ++frame) {
        rig.statistics = &rig.expose();
        // Stops before AE sees the flashed frame, so the caller can measure it. Without a main
        // flash the loop ends after 20 frames, and the caller has to check the flash itself.
        if (rig.camera.frame().flash == sim::Flash::Main)
            break;
        const qv_aiq_flash_setting flash = *rig.runAe().flash;
        EXPECT_EQ(flash.power, flash.state == QV_AIQ_FLASH_OFF ? 0 : 100);
        // Repeats are merged: hold, hold, pre, main is returned as hold, pre, main.
        if (states.empty() || states.back() != flash.state)
            states.push_back(flash.state);
    }
    return states;
}

TEST(AeFlash, ADarkStillIsHeldPreFlashedAndFlashed)
{
    AeRig rig;
    rig.camera.light.lux = 20000; // a still in daylight must leave nothing behind
    rig.run(20);
    rig.aeSettings.frame_kind = QV_AIQ_FRAME_STILL;
    rig.run();

    rig.camera.light.lux = 10;
    // The second round shows that the sequence starts afresh after a return to preview.
    for (int still = 0; still < 2; ++still) {
        rig.aeSettings.frame_kind = QV_AIQ_FRAME_PREVIEW;
        rig.aeSettings.flash_mode = QV_AIQ_FLASH_MODE_OFF;
        EXPECT_EQ(rig.run(2 * kSettleFrames).flash->state, QV_AIQ_FLASH_OFF);
        EXPECT_NEAR(rig.level(), kGreyLevel / 4, 3);

        rig.aeSettings.flash_mode = QV_AIQ_FLASH_MODE_AUTO;
        const std::vector<std::uint32_t> sequence{QV_AIQ_FLASH_STILL_HOLD, QV_AIQ_FLASH_PRE, QV_AIQ_FLASH_MAIN};
        EXPECT_EQ(takeFlashStill(rig), sequence);
        EXPECT_EQ(rig.camera.frame().flash, sim::Flash::Main);
        EXPECT_NEAR(rig.level(), kGreyLevel, 20);
    }
}

TEST(AeFlash, FiresByModeLightAndContrast)
{
    const sim::Scene contrasty = sim::Scene(grey(0.9f)).fill({0, 0, 0.5, 1}, grey(0.01f));
    // The two contrast rows differ only in the switch, which shows that it decides. The bright row
    // has it on as well, but without contrast it must not fire.
    const struct {
        const char* name;
        bool contrast;
        double lux;
        qv_aiq_frame_kind kind;
        std::uint32_t mode;
        std::uint32_t contrastSwitch;
        std::uint32_t expected;
    } cases[] = {
        {"bright", false, 5000, QV_AIQ_FRAME_STILL, QV_AIQ_FLASH_MODE_AUTO, QV_AIQ_SWITCH_ON, QV_AIQ_FLASH_OFF},
        {"forced", false, 5000, QV_AIQ_FRAME_STILL, QV_AIQ_FLASH_MODE_ON, QV_AIQ_SWITCH_TUNING, QV_AIQ_FLASH_PRE},
        {"forbidden", false, 10, QV_AIQ_FRAME_STILL, QV_AIQ_FLASH_MODE_OFF, QV_AIQ_SWITCH_TUNING, QV_AIQ_FLASH_OFF},
        {"dark video", false, 10, QV_AIQ_FRAME_VIDEO, QV_AIQ_FLASH_MODE_AUTO, QV_AIQ_SWITCH_TUNING, QV_AIQ_FLASH_TORCH},
        {"contrast", true, 5000, QV_AIQ_FRAME_STILL, QV_AIQ_FLASH_MODE_AUTO, QV_AIQ_SWITCH_TUNING, QV_AIQ_FLASH_OFF},
        {"contrast counts", true, 5000, QV_AIQ_FRAME_STILL, QV_AIQ_FLASH_MODE_AUTO, QV_AIQ_SWITCH_ON, QV_AIQ_FLASH_PRE},
    };
    for (const auto& test : cases) {
        AeRig rig(test.contrast ? contrasty : sim::Scene());
        rig.camera.light.lux = test.lux;
        rig.run(20);
        EXPECT_EQ((rig.result->flags & QV_AIQ_AE_WIDE_DYNAMIC_RANGE) != 0, test.contrast) << test.name;

        // The hold is off so that the first still frame already gives the final decision instead
        // of the hold state.
        const qv_aiq_ae_switches switches{.still_hold = QV_AIQ_SWITCH_OFF, .high_contrast_flash = test.contrastSwitch};
        rig.aeSettings.switches = &switches;
        rig.aeSettings.frame_kind = test.kind;
        rig.aeSettings.flash_mode = test.mode;
        EXPECT_EQ(rig.run().flash->state, test.expected) << test.name;
    }
}

TEST(AeFlash, NeitherAStillNorTheAssistLightWaitsForEver)
{
    // Light that keeps changing never lets the level arrive.
    const auto framesUntilConverged = [](AeRig& rig) {
        // Dims the light by 1.3 before each run, so four frames already cost a factor of 2.9. A
        // result of 20 means that convergence was not reported.
        int frames = 0;
        do
            rig.camera.light.lux /= 1.3;
        while (++frames < 20 && !rig.run().converged);
        return frames;
    };
    AeRig rig;
    rig.camera.light.lux = 30000;
    rig.run(kSettleFrames);
    rig.aeSettings.frame_kind = QV_AIQ_FRAME_STILL;
    EXPECT_LE(framesUntilConverged(rig), 4);

    rig.aeSettings.frame_kind = QV_AIQ_FRAME_PREVIEW;
    // Without this the rig would not pass on the AF output that asks for the assist light.
    rig.reportsAfOutput = true;
    rig.af = qv_aiq_af_output{.assist_light = 1};
    EXPECT_EQ(framesUntilConverged(rig), 8);
    rig.run(3);
    // Once convergence has been reported under the assist light the exposure is held, so even four
    // times the light must not move it.
    rig.camera.light.lux *= 4;
    EXPECT_LT(rippleOver(rig, 10), 1.01);
}

} // namespace
} // namespace qv::test

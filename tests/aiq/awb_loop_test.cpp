// White balance in closed loop. The truth is the simulated sensor's response to a grey under the simulated light.
#include "sim/tuning/characterisation_records.h"
#include "sim/tuning/white_balance_record.h"
#include "tests/aiq/rig.h"
#include "tests/support/allocations.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <numbers>
#include <random>
#include <set>
#include <vector>

namespace qv::test {
namespace {

namespace offset = sim::white_balance_offset;
namespace surface = sim::surface;
using sim::WhitePoint;

constexpr int kSettleFrames = 45;
// The distance that AWB reports counts as converged below this.
constexpr float kConverged = 0.05F;
constexpr std::array<double, 5> kLights{2856, 3400, 4000, 5000, 6500};

/// Between two colours, as vectors of red, green and blue.
double degreesBetween(const WhitePoint& a, const WhitePoint& b)
{
    const double dot = a.redPerGreen * b.redPerGreen + 1 + a.bluePerGreen * b.bluePerGreen;
    const double lengths = std::hypot(a.redPerGreen, 1, a.bluePerGreen) * std::hypot(b.redPerGreen, 1, b.bluePerGreen);
    // Rounding can lift the quotient just above 1 for equal colours, and acos would then give NaN.
    return std::acos(std::min(dot / lengths, 1.0)) * 180 / std::numbers::pi;
}

// The white point that would turn this surface grey: its colour as the sensor sees it, over its
// green.
WhitePoint seenBySensor(sim::Rgb colour, double kelvin)
{
    const sim::Rgb seen = sim::transform(sim::surfaceToSensor(kelvin), colour);
    return {seen.r / seen.g, seen.b / seen.g};
}

/// The temperature of the simulated black body whose grey lies nearest to a white point, in mired.
double miredOfNearestLight(const WhitePoint& white)
{
    // Built once, at the first call. Entry i is 50 + 0.5 * i mired, from 20000 K to about 1430 K,
    // and the return value turns the index back into mired in the same way. Half steps are exact
    // in binary, so 700 is included.
    static const std::vector<WhitePoint> kLocus = [] {
        std::vector<WhitePoint> locus;
        for (double mired = 50; mired <= 700; mired += 0.5)
            locus.push_back(sim::whitePoint(1e6 / mired));
        return locus;
    }();
    const auto distance = [&](const WhitePoint& point) {
        return std::hypot(point.redPerGreen - white.redPerGreen, point.bluePerGreen - white.bluePerGreen);
    };
    const auto nearest = std::ranges::min_element(kLocus, {}, distance);
    return 50 + 0.5 * static_cast<double>(nearest - kLocus.begin());
}

RigSetup tunedWith(const sim::TuningRecord& record)
{
    RigSetup setup;
    setup.tuning.set(record);
    return setup;
}

// The closed loop of exposure and white balance. Auto exposure runs once in the constructor, after
// the light is set, so that it has run before the first frame is exposed. Tests may change the
// light, the grid and the settings between frames.
class AwbRig : public Rig {
public:
    explicit AwbRig(double kelvin, sim::Scene scene = sim::Scene(), RigSetup setup = {})
        : Rig(std::move(scene), std::move(setup))
    {
        camera.light.kelvin = kelvin;
        gridWidth = 40;
        gridHeight = 30;
        runAe();
    }

    const qv_aiq_awb_output& run(int frames = kSettleFrames)
    {
        // In the order of a real frame: expose, then let both algorithms see its statistics. AE's
        // result applies from the next frame on.
        for (int i = 0; i < frames; ++i) {
            expose();
            runAe();
            runAwb();
        }
        return *awb;
    }

    WhitePoint white() const { return {awb->r_per_g, awb->b_per_g}; }
    double degreesFrom(double kelvin) const { return degreesBetween(white(), sim::whitePoint(kelvin)); }
    // Measured against the light as it is now, so it jumps as soon as a test changes the light,
    // before AWB has run.
    double error() const { return degreesFrom(camera.light.kelvin); }
};

/// Half foliage, a quarter grey, and a quarter of earth.
sim::Scene garden()
{
    sim::Scene scene;
    scene.fill({0, 0, 0.5, 1}, {surface::kFoliage});
    scene.fill({0.5, 0, 1, 0.5}, {surface::kDarkSkin});
    return scene;
}

TEST(AwbSweep, FindsTheLightOnGreyAndAmongFoliage)
{
    for (const double kelvin : kLights) {
        SCOPED_TRACE(kelvin);
        AwbRig wall(kelvin, sim::Scene(), {.nvm = sim::sampleNvm().image()});
        AwbRig ramp(kelvin, sim::Scene::ramp(surface::kBlack, surface::kWhite));
        AwbRig outdoors(kelvin, garden());
        for (AwbRig* rig : {&wall, &ramp, &outdoors}) {
            // The module's full grid in place of the rig's smaller one.
            rig->gridWidth = sim::module::kGridWidth;
            rig->gridHeight = sim::module::kGridHeight;
            EXPECT_LT(rig->run().distance, kConverged);
        }
        EXPECT_LT(wall.error(), 0.3);
        EXPECT_LT(ramp.error(), 0.3);
        // Compared in mired, where equal steps look about equally large: 3 mired are some 25 K at
        // 2856 K but 127 K at 6500 K.
        EXPECT_NEAR(1e6 / wall.awb->cct, 1e6 / kelvin, 3);
        EXPECT_LT(outdoors.error(), 1);

        // Shows that the garden is a real test: its plain average is more than 2 degrees off the
        // light, while AWB came within 1.
        const sim::Statistics& cells = outdoors.expose();
        const double green = cells.mean(sim::module::kGreenRed, {});
        const WhitePoint greyWorld{cells.mean(sim::module::kRed, {}) / green,
                                   cells.mean(sim::module::kBlue, {}) / green};
        EXPECT_GT(degreesBetween(greyWorld, sim::whitePoint(kelvin)), 2);
    }
}

TEST(Awb, StartsUnconvergedAndFollowsAChangeOfLightSmoothly)
{
    AwbRig rig(6500);
    // Run before any frame is exposed, so this is the starting value.
    EXPECT_EQ(rig.runAwb().cct, 4500U); // no statistics yet
    EXPECT_LT(rig.degreesFrom(4500), 1);
    // Fails both if AWB converges too early and if the tenth run has not got there.
    for (int run = 1; run <= 10; ++run)
        EXPECT_EQ(rig.run(1).distance < kConverged, run == 10) << run;
    rig.run(30);
    EXPECT_LT(rig.error(), 0.3);

    rig.camera.light.kelvin = 2856;
    // Five frames after the change the white point is still on its way, which is what makes the
    // change smooth.
    EXPECT_GT(rig.run(5).distance, 0.3F);
    EXPECT_GT(rig.error(), 10);
    // A still cannot wait for the preview to settle, so one run has to be enough.
    rig.awbSettings.frame_kind = QV_AIQ_FRAME_STILL; // takes its own frame's light
    rig.run(1);
    EXPECT_LT(rig.error(), 0.3);
    rig.awbSettings.frame_kind = QV_AIQ_FRAME_PREVIEW;
    EXPECT_LT(rig.run(30).distance, kConverged);
    EXPECT_LT(rig.error(), 0.3);
}

TEST(Awb, HoldsItsWhitePointWithoutGreysOrWithoutLight)
{
    AwbRig rig(3400);
    rig.run();
    // A scene without any grey. The light stays at 3400 K, so a small error means that the old
    // white point was held.
    rig.camera.setScene(sim::Scene({surface::kFoliage}));
    rig.run();
    EXPECT_LT(rig.error(), 0.3);
    EXPECT_LT(rig.note<float>(QV_MKN_FMT_F32, 126).at(0), 0);

    rig.camera.light.lux = 0;
    rig.run(5);
    EXPECT_LT(rig.error(), 0.3);
    // Without light there is nothing to measure: the middle of 5000 to 7000 K is 6000.
    rig.awbSettings.mode = QV_AIQ_AWB_DAYLIGHT; // a preset falls back to the middle of its range
    EXPECT_NEAR(1e6 / rig.run(1).cct, 1e6 / 6000, 10);

    rig.camera.light.lux = 1000;
    // The same foliage under the same light now pulls the result away, so it was the holding that
    // kept the error small above.
    rig.awbSettings.mode = 15; // automatic, but never held
    rig.run();
    EXPECT_GT(rig.error(), 1);
}

TEST(Awb, ModesKeepToTheirTemperaturesWhateverTheLight)
{
    struct Preset {
        std::uint32_t mode;
        qv_aiq_cct_range range;
    };
    for (const double kelvin : {2856.0, 4000.0, 6500.0}) {
        AwbRig rig(kelvin);
        // The statistics of these frames serve all the modes below; no further frame is exposed.
        rig.run(15);
        // A change of mode takes effect at once.
        for (const Preset preset : {Preset{QV_AIQ_AWB_DAYLIGHT, {5000, 7000}},
                                    {QV_AIQ_AWB_TUNGSTEN, {2700, 3100}},
                                    {QV_AIQ_AWB_SHADE, {5000, 12000}},
                                    {QV_AIQ_AWB_CANDLELIGHT, {1800, 2000}},
                                    {QV_AIQ_AWB_MIXED_LIGHT, {2700, 6500}}}) {
            rig.awbSettings.mode = preset.mode;
            // The light itself if it is within the mode's range, otherwise the nearer end: 6500 K
            // in tungsten mode gives 3100.
            const double nearest = std::clamp<double>(kelvin, preset.range.low, preset.range.high);
            EXPECT_NEAR(1e6 / rig.runAwb().cct, 1e6 / nearest, 20) << kelvin << " K, mode " << preset.mode;
        }
        // Judged by the reported temperature, and by the light whose grey the white point matches.
        double worst = 0;
        double worstLight = 0;
        for (std::uint32_t manual = 2856; manual <= 6500; manual += 20) {
            // The settings point at this local, so they are set anew in each pass, before the run
            // that reads them. With low equal to high there is no room left for the measured
            // light.
            const qv_aiq_cct_range range{manual, manual};
            rig.awbSettings = {QV_AIQ_FRAME_STILL, QV_AIQ_AWB_MANUAL_RANGE, &range, nullptr};
            worst = std::max(worst, std::abs(1e6 / rig.runAwb().cct - 1e6 / manual));
            worstLight = std::max(worstLight, std::abs(miredOfNearestLight(rig.white()) - 1e6 / manual));
        }
        EXPECT_LT(worst, 20) << kelvin;
        EXPECT_LT(worstLight, 20) << kelvin;
    }
}

TEST(Awb, TakesAPickedColourForWhite)
{
    AwbRig rig(5000, garden());
    rig.run(15);
    // On a scale of 8192 this is in the left half, on the foliage.
    qv_aiq_awb_position position{1000, 4000};
    rig.awbSettings = {QV_AIQ_FRAME_PREVIEW, QV_AIQ_AWB_MANUAL_POINT, nullptr, &position};
    rig.run(1);
    // The picked surface is rendered as grey, so the white point is the foliage's own colour and
    // not the light's.
    EXPECT_LT(degreesBetween(rig.white(), seenBySensor(surface::kFoliage, 5000)), 1);

    // The settings still point at this variable, so the assignment reaches the next run.
    position = {0xFFFFFFFF, 0xFFFFFFFF}; // automatic without a cell, and without a position
    rig.run(1);
    EXPECT_LT(rig.error(), 1);
    rig.awbSettings.white_position = nullptr;
    rig.run(1);
    EXPECT_LT(rig.error(), 1);
}

TEST(AwbFlash, ADarkStillTakesTheFlashsWhitePointAndLeavesThePreviewAlone)
{
    AwbRig rig(2856);
    rig.camera.light.lux = 10;
    // Lets exposure and white balance settle in the dark before the flash is asked for.
    rig.run(60);
    rig.aeSettings.flash_mode = QV_AIQ_FLASH_MODE_AUTO;
    rig.aeSettings.frame_kind = rig.awbSettings.frame_kind = QV_AIQ_FRAME_STILL;
    bool preFlashed = false;
    // The flash sequence takes several frames. The limit of 20 ends the loop if the main flash
    // never fires, and the ASSERT below then stops the test.
    for (int frame = 0; frame < 20 && rig.camera.frame().flash != sim::Flash::Main; ++frame) {
        rig.run(1);
        preFlashed = preFlashed || rig.camera.frame().flash == sim::Flash::PreFlash;
    }
    EXPECT_TRUE(preFlashed);
    ASSERT_EQ(rig.camera.frame().flash, sim::Flash::Main);
    EXPECT_LT(rig.degreesFrom(sim::module::kFlashKelvin), 0.5);

    rig.aeSettings.flash_mode = QV_AIQ_FLASH_MODE_OFF;
    rig.aeSettings.frame_kind = rig.awbSettings.frame_kind = QV_AIQ_FRAME_PREVIEW;
    // Far fewer frames than the 30 allowed for a change of light elsewhere: the preview goes on
    // from its own white point instead of returning from the flash's.
    rig.run(8);
    EXPECT_LT(rig.error(), 0.5);

    // As a mode of its own the flash's white point applies without any flash, within one run.
    rig.awbSettings.mode = QV_AIQ_AWB_FLASH;
    rig.run(1);
    EXPECT_LT(rig.degreesFrom(sim::module::kFlashKelvin), 0.1);
}

TEST(AwbFlash, CountsByHowMuchItBrightensTheSceneEvenOnAnotherGrid)
{
    // The main flash adds 600 lux: brightening by 1.2, 2.25 and 4.
    for (const auto& [lux, share] : {std::pair{3000.0, 0.0}, {480.0, 0.5}, {200.0, 1.0}}) {
        // The frame before the flash has 40 columns. At 96 the two grids differ, and their
        // brightness has to be compared all the same.
        for (const int stillGridWidth : {40, 96}) {
            Rig rig;
            rig.gridWidth = 40;
            rig.camera.light = {.lux = lux, .kelvin = 2856};
            // A fixed exposure for both frames, since AE does not run here, so the flash alone
            // makes the second one brighter. The time is the inverse of the light with flash: 200
            // + 600 lux gives 2500 and 3000 + 600 gives 555, which exposes all three flash frames
            // alike.
            rig.camera.sensor.preset({static_cast<int>(2e6 / (lux + 600)), 0, 256, sim::module::kFrameLengthLines});
            rig.expose();
            rig.runAwb();
            rig.camera.flash = sim::Flash::Main;
            rig.gridWidth = stillGridWidth;
            rig.expose();
            rig.runAwb();
            EXPECT_NEAR(rig.note<float>(QV_MKN_FMT_F32, 45).at(0), share, 0.05) << lux << ' ' << stillGridWidth;
        }
    }
}

TEST(Awb, BringsSkinBackToItsAcceptableColours)
{
    // Without a face the wall decides. This skin is 0.1 too blue for the tuning, which is near enough to be corrected.
    constexpr sim::Rgb kPale{0.5F, 0.3F, 0.285F};
    // The blue over green that the pale skin would have on screen: as the sensor sees it, divided
    // by the white point in use, then converted to sRGB.
    const auto shownBlue = [&](const AwbRig& rig) {
        const WhitePoint seen = seenBySensor(kPale, 5000);
        const sim::Rgb shown =
            sim::transform(sim::sensorToSrgb(5000), {static_cast<float>(seen.redPerGreen / rig.awb->r_per_g), 1,
                                                     static_cast<float>(seen.bluePerGreen / rig.awb->b_per_g)});
        return shown.b / shown.g;
    };
    const auto portrait = [](sim::Rgb skin) {
        return sim::Scene::ramp(surface::kBlack, surface::kWhite).fill({0.45, 0.45, 0.55, 0.55}, {skin});
    };
    AwbRig rig(5000, portrait(kPale));
    rig.awbSettings.frame_kind = QV_AIQ_FRAME_STILL;
    rig.run(15);
    // The wall's true white point leaves the skin as it is: 0.285 / 0.3 = 0.95.
    EXPECT_NEAR(shownBlue(rig), 0.95, 0.02);

    // The reference stays in use to move the face further down, so nothing may be added to `faces`
    // after it.
    qv_face_record& face = rig.faces.emplace_back();
    // 0.45 and 0.55 of 8192, the rectangle that portrait() paints.
    face.left = face.top = 3686;
    face.right = face.bottom = 4506;
    rig.run(15);
    EXPECT_NEAR(shownBlue(rig), 0.85, 0.03); // one level of blue is worth 0.03

    // The face is still reported, but what lies inside it is too far from skin to be corrected, so
    // the wall decides again.
    rig.camera.setScene(portrait(surface::kFoliage)); // no skin at all
    rig.run(15);
    EXPECT_LT(rig.error(), 0.3);

    // Rectangles partly or wholly outside the frame, one with its ends swapped and one at the edge
    // of the integers. For the swapped one even the difference of the ends does not fit into 32
    // bits.
    constexpr std::int32_t kFar = std::numeric_limits<std::int32_t>::max();
    for (const auto& [from, to] : {std::pair{8100, 9000}, {-9000, -100}, {kFar, -kFar}, {kFar - 1, kFar}}) {
        face.left = face.top = from;
        face.right = face.bottom = to;
        rig.run(1);
        EXPECT_LT(rig.error(), 0.3) << from;
    }
}

TEST(Awb, LeavesThePreferredCastOnAGrey)
{
    sim::WhiteBalanceTables tables;
    constexpr WhitePoint kWarm{1.2, 0.8};
    // The last value of a row says how much of the cast is taken away, in percent: nothing at 3000
    // K, all of it at 5000. 4000 K is halfway and keeps 0.5; 2856 and 6500 lie outside and take
    // the nearest row.
    tables.preferences = {{3000, kWarm, 0, 1, 100, 0}, {5000, kWarm, 0, 1, 100, 100}};
    for (const auto& [kelvin, keptShare] : {std::pair{2856.0, 1.0}, {4000.0, 0.5}, {6500.0, 0.0}}) {
        AwbRig rig(kelvin, sim::Scene(), tunedWith(sim::whiteBalanceRecord(tables)));
        const qv_aiq_awb_output& result = rig.run(15);
        // What a grey looks like with the preferred white point applied instead of the measured
        // one. With half the cast kept, red comes to 1.1 and blue to 0.9.
        const sim::Rgb grey = sim::transform(sim::sensorToSrgb(kelvin), {result.r_per_g / result.preferred_r_per_g, 1,
                                                                         result.b_per_g / result.preferred_b_per_g});
        EXPECT_NEAR(grey.r / grey.g, 1 + 0.2 * keptShare, 0.015) << kelvin;
        EXPECT_NEAR(grey.b / grey.g, 1 - 0.2 * keptShare, 0.015) << kelvin;
    }
}

TEST(Awb, SceneBrightnessChoosesTheLocusAndItsRange)
{
    sim::WhiteBalanceTables tables;
    tables.loci = {{0, 1}, {1, 1.25}}; // any lit scene takes the second, which the true grey is outside of
    AwbRig shifted(5000, sim::Scene(), tunedWith(sim::whiteBalanceRecord(tables)));
    // The result follows the shifted locus, at about 1.22 times the true blue, although the scene
    // is a plain grey.
    EXPECT_NEAR(shifted.run(15).b_per_g / sim::whitePoint(5000).bluePerGreen, 1.25 * 0.975, 0.06);

    // Clears the shifted loci, so that the second rig differs from the sample in its brightness
    // ranges alone.
    tables = {};
    tables.brightnessRanges = {{0, 1800, 12000}, {1, 5000, 7000}};
    // From brightness 1 on, 5000 to 7000 K are allowed. The light is warmer than that, so the
    // result stops at 5000.
    AwbRig outdoors(2856, sim::Scene(), tunedWith(sim::whiteBalanceRecord(tables)));
    EXPECT_NEAR(1e6 / outdoors.run(15).cct, 1e6 / 5000, 20);
}

TEST(Awb, RunsWithoutALocusAndChecksItsArguments)
{
    RigSetup setup;
    // Without this record there is no locus, and the start is 5500 K with equal channels instead
    // of the 4500 K of the sample tuning.
    setup.tuning.remove(0x104);
    AwbRig rig(3400, sim::Scene(), setup);
    EXPECT_EQ(rig.runAwb().cct, 5500U);
    EXPECT_EQ(rig.awb->r_per_g, 1);
    // With a locus this mode would keep the result at 5000 K or above; here the light's 3400 comes
    // through.
    rig.awbSettings.mode = QV_AIQ_AWB_DAYLIGHT; // restricts nothing
    EXPECT_NEAR(rig.run().cct, 3400, 50);
    EXPECT_LT(rig.error(), 0.3);
    EXPECT_EQ(rig.note<std::int32_t>(QV_MKN_FMT_S32, 99), std::vector{0});

    // Points at a real result first, so that the check for null shows that a failed call clears
    // it.
    qv_aiq_awb_output* output = &*rig.awb;
    EXPECT_EQ(qv_aiq_awb_run(rig.handle(), nullptr, &output), QV_ERR_ARGUMENT);
    EXPECT_EQ(output, nullptr);
    EXPECT_EQ(qv_aiq_awb_run(nullptr, &rig.awbSettings, &output), QV_ERR_ARGUMENT);
    EXPECT_EQ(qv_aiq_awb_run(rig.handle(), &rig.awbSettings, nullptr), QV_ERR_ARGUMENT);
    // A rig with a grid limit this large still has a handle, but AWB refuses to run on it.
    const Rig withoutAlgorithms(sim::Scene(), {.maxGridWidth = 100'000});
    EXPECT_EQ(qv_aiq_awb_run(withoutAlgorithms.handle(), &rig.awbSettings, &output), QV_ERR_ARGUMENT);
}

TEST(Awb, RecordsItsTuningAndAllocatesNothingInAFrame)
{
    // The tuning as AWB records it, read straight after the rig is built and before any frame.
    const auto tuningOf = [](const sim::TuningRecord& record) {
        return Rig(sim::Scene(), tunedWith(record)).note<float>(QV_MKN_FMT_U8, 79);
    };
    // The sample record restates the defaults, so every fraction in it must land on its own.
    const std::vector<float> defaults = tuningOf(sim::whiteBalanceRecord().setU16(offset::kLevel, 1));
    const std::vector<float> loaded = tuningOf(sim::whiteBalanceRecord());
    ASSERT_EQ(loaded.size(), 92U);
    // The words in which the sample record differs on purpose; they are left out of the
    // comparison.
    const std::set<std::size_t> differing{0, 3, 45, 46, 60}; // level, locus points, search lengths, skin points
    for (std::size_t word = 0; word < loaded.size(); ++word) {
        if (differing.contains(word))
            continue;
        // Within 2 % of the default, because the record's fractions are rounded. A default of 0
        // has to be met exactly.
        EXPECT_NEAR(loaded[word], defaults[word], defaults[word] / 50) << word;
    }
    // 320 / 256 = 1.25 is taken as it is, but 512 / 256 = 2 is not and gives 1.6, the widening
    // that the default tuning has.
    EXPECT_EQ(tuningOf(sim::whiteBalanceRecord().setU16(offset::kBoxWidening, 512))[10], 1.6F);
    EXPECT_EQ(tuningOf(sim::whiteBalanceRecord().setU16(offset::kBoxWidening, 320))[10], 1.25F);
    // The limit is between these two: 334 / 256 = 1.3046875 is accepted, while 333 / 256 = 1.3008
    // gives 1.45 instead.
    EXPECT_EQ(tuningOf(sim::whiteBalanceRecord().setU16(offset::kGamutCeiling, 333))[36], 1.45F);
    EXPECT_EQ(tuningOf(sim::whiteBalanceRecord().setU16(offset::kGamutCeiling, 334))[36], 1.3046875F);
    const Rig coarse(sim::Scene(), tunedWith(sim::whiteBalanceRecord().setU16(offset::kLocusPointCount, 4)));
    EXPECT_EQ(coarse.note<std::uint32_t>(QV_MKN_FMT_U8, 79).at(3), 10U); // the fewest locus points

    AwbRig rig(4000, sim::Scene::chart());
    rig.gridWidth = rig.gridHeight = 150;
    // Outside the counted call, since the simulated camera may allocate. The counted run is this
    // rig's first of AWB, so a buffer set up on first use would show.
    rig.expose();
    EXPECT_EQ(allocationsDuring([&] { rig.runAwb(); }), 0U);
}

TEST(AwbSweep, AnyTuningGivesAFiniteResult)
{
    const sim::Tuning sample = sim::sampleTuning();
    const sim::Scene chart = sim::Scene::chart();
    std::mt19937 random(1);
    // The limit must not be 0, as it is a divisor.
    const auto below = [&](std::size_t limit) { return static_cast<std::uint32_t>(random() % limit); };
    for (int round = 0; round < 60; ++round) {
        sim::WhiteBalanceTables tables;
        tables.kelvins = {6500, 6500, 5000, 4000, 4000, 2856, 2856};
        // Keeps 2 to 7 of the seven entries. The repeated temperatures make stretches of no
        // length.
        tables.kelvins.resize(2 + below(6));
        tables.loci = {{0, 1}, {below(9000), 1.1}};
        tables.brightnessRanges = {{0, 2000, 9000}, {5000, 5000, 7000}};
        tables.preferences = {{3000, {1.2, 0.8}, 0, 9000, 50, 70}, {5000, {1, 1}, 0, 9000, 80, 100}};
        sim::TuningRecord record = sim::whiteBalanceRecord(tables);
        for (std::uint32_t edits = below(40); edits > 0; --edits) {
            // Even offsets, so that an edit replaces one whole 16-bit field.
            const std::size_t at = offset::kMargins + std::size_t{2} * below(record.body.size() / 2 - 1);
            // Leaves out the part from the table counts up to the tables. Edits before it and
            // inside the tables still go in, as 0, 1, the largest value or a random one.
            if (at < offset::kTableCounts || at >= offset::kTables)
                record.setU16(at, std::array{0U, 1U, 0xFFFFU, below(2048)}[below(4)]);
        }

        RigSetup setup{.tuning = sample, .maxGridWidth = 16, .maxGridHeight = 12};
        setup.tuning.set(record);
        AwbRig rig(3000 + below(4000), chart, setup);
        rig.gridWidth = 16;
        rig.gridHeight = 12;
        qv_face_record& face = rig.faces.emplace_back();
        // Up to 8999, so the face may reach past the frame's 8192 or be empty.
        face.right = face.bottom = static_cast<std::int32_t>(below(9000));
        for (int frame = 0; frame < 8; ++frame) {
            // Both ends are drawn independently, so the range may be upside down; frame 5 has the
            // largest possible upper end.
            const qv_aiq_cct_range range{below(12000), frame == 5 ? 0xFFFFFFFF : below(12000)};
            // Odd frames take any of 16 modes and even ones mode 0, so the mode keeps changing in
            // mid-loop.
            rig.awbSettings = {below(4), frame % 2 ? below(16) : 0, &range, nullptr};
            const qv_aiq_awb_output& result = rig.run(1);
            // One check covers all four ratios: a NaN or an infinity in any of them makes the sum
            // not finite.
            ASSERT_TRUE(
                std::isfinite(result.r_per_g + result.b_per_g + result.preferred_r_per_g + result.preferred_b_per_g))
                << round;
            ASSERT_TRUE(result.distance >= 0 && result.distance <= 1) << round;
        }
    }
}

} // namespace
} // namespace qv::test

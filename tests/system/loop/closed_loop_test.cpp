// The control loop of the built DLL, closed over the simulated camera.
#include "tests/system/loop/support.h"

namespace sim {
namespace {

using namespace std::chrono_literals;
using namespace request;

constexpr float kSubjectMm = 300;
constexpr Light kDimTungsten{.lux = 100, .kelvin = 2856};

std::uint32_t reportedKelvin(const CameraDriver& driver)
{
    std::uint32_t kelvin = 0;
    // The whole log is read and the last match wins. The result is 0 if no completion carried the
    // flag.
    for (const Record& record : driver.returned()) {
        if (record.is(set::kCompletion, 0) && (record.word(6) & static_cast<std::uint32_t>(Done::KelvinChanged)))
            kelvin = record.word(4);
    }
    return kelvin;
}

void expectNeutralMidGrey(const Nv12& picture)
{
    const Rgb grey = patchColour(picture, kGreyPatch);
    // The picture holds sRGB values, so the grey is made linear before it is compared. One stop
    // either way allows from half to twice the chart's grey.
    EXPECT_NEAR(std::log2(srgbDecode(grey.g / 255) / surface::kGrey.g), 0, 1) << "stops";
    EXPECT_NEAR(grey.r / grey.g, 1, 0.05);
    EXPECT_NEAR(grey.b / grey.g, 1, 0.05);
}

TEST(ClosedLoop, SettlesFromDarkTintedAndBlurredAndCompletesEachRequestOnce)
{
    CameraRig rig({.scene = Scene::chart(kSubjectMm)});
    const CameraDriver& driver = rig.driver();
    rig.camera().light = kDimTungsten;
    rig.step();
    EXPECT_TRUE(driver.calls(Op::ReadStatistics).empty()) << "no stream has been announced";

    rig.start();
    rig.send(extended(kExposure, kAuto));
    rig.send(extended(kWhiteBalance, kAuto));
    rig.send(extended(kFocus, kFocusContinuously));
    // The baseline: dark and reddish, since the loop has had no time to correct it. The settled
    // frame is measured against this one.
    const Frame first = rig.step();
    const Rgb firstGrey = patchColour(rig.picture(), kGreyPatch);
    EXPECT_LT(firstGrey.g, 50);
    EXPECT_LT(firstGrey.b, 0.85 * firstGrey.r);

    // Each comes before its time-out would.
    for (const auto& [done, limit] : {std::pair{Done::Exposure, 28}, {Done::Focus, 40}, {Done::WhiteBalance, 40}}) {
        // A plain copy for the lambda to capture, which not every compiler allows for a structured
        // binding. The limits follow one another: focus may take 40 frames more once the exposure
        // has completed.
        const Done awaited = done;
        EXPECT_TRUE(rig.stepUntil([&] { return driver.completions(awaited) > 0; }, limit)) << static_cast<int>(done);
    }
    const Frame settled = rig.step(30);
    // More than three stops is more than eight times the exposure of the first frame.
    EXPECT_GT(std::log2(settled.registers.totalExposure() / first.registers.totalExposure()), 3);
    EXPECT_NEAR(settled.lens.position, module::focusPosition(kSubjectMm), 5);
    EXPECT_NEAR(reportedKelvin(driver), kDimTungsten.kelvin, 150);
    const Nv12 picture = rig.picture();
    expectNeutralMidGrey(picture);
    EXPECT_NEAR(picture.luma(6, 6), patchColour(picture, kGreyPatch).g, 10) << "the board's corner, without vignetting";

    const Frame later = rig.step(15);
    EXPECT_NEAR(later.registers.totalExposure() / settled.registers.totalExposure(), 1, 0.02);
    EXPECT_EQ(later.lens.position, settled.lens.position);
    // Long enough for the time-outs to pass. A request completed by its result and then again by
    // its time-out would be counted twice below.
    rig.wait(30s);
    for (const Done done : {Done::Exposure, Done::Focus, Done::WhiteBalance})
        EXPECT_EQ(driver.completions(done), 1) << static_cast<int>(done);
    expectCleanEnd(rig);
}

TEST(ClosedLoop, FocusesOnRequestAndOnARegion)
{
    constexpr Area kCorner{0, 0, 0.25, 0.25};
    // All of the scene lies at 1200 mm except the corner at 150 mm, so the lens position tells
    // which of the two was focused on.
    Scene scene({surface::kGrey, 1200, 1});
    CameraRig rig({.scene = scene.setDistance(kCorner, 150)});
    const CameraDriver& driver = rig.driver();
    rig.start();
    rig.send(extended(kFocus, kManual, 280));
    EXPECT_EQ(rig.step(25).lens.position, 280);
    // Forgets what the manual request has logged, so that the wait and the count below see only
    // what comes after it.
    rig.driver().clearLog();

    rig.send(extended(kFocus, kFocusOnce));
    ASSERT_TRUE(rig.stepUntil([&] { return driver.completions(Done::Focus) > 0; }, 60));
    EXPECT_NEAR(rig.step(5).lens.position, module::focusPosition(1200), 8);

    rig.send(region({8, 6, 72, 54}, kRegionFocus | kRegionExposure));
    ASSERT_TRUE(rig.stepUntil([&] { return driver.completions(Done::Region) > 0; }, 90));
    EXPECT_NEAR(rig.camera().lens.position, module::focusPosition(150), 8);

    rig.wait(30s);
    // Still one: the run for the region is reported as Done::Region and not as a second
    // Done::Focus.
    EXPECT_EQ(driver.completions(Done::Focus), 1);
    EXPECT_EQ(driver.completions(Done::Region), 1);
    expectCleanEnd(rig);
}

TEST(ClosedLoop, ManualTimeReachesTheSensorThreeFramesAfterItsPass)
{
    CameraRig rig;
    rig.camera().light.lux = 150;
    rig.start();
    // The automatic time must lie clearly above the 10 ms asked for below, or the moment of the
    // change could not be seen.
    ASSERT_GT(rig.step(20).registers.exposureUs(), 12'000);
    const double automatic = rig.camera().frame().registers.totalExposure();

    // In units of 100 ns, so 100,000 means 10 ms. The request is completed at once, although the
    // sensor follows later.
    rig.send(extended(kExposure, kManual, 100'000));
    EXPECT_EQ(rig.driver().completions(Done::Exposure), 1);
    // step(3) returns the third frame, which still has the old time. The next one is the first
    // with the new time.
    EXPECT_GT(rig.step(3).registers.exposureUs(), 12'000);
    // The sensor exposes for whole lines, so the time can be off by up to one of them. The
    // announced time below counts in 100 ns, hence its tenfold tolerance.
    EXPECT_NEAR(rig.step().registers.exposureUs(), 10'000, module::kLineTimeUs);
    EXPECT_NEAR(rig.driver().imaging.announcedExposureTime, 100'000, 10 * module::kLineTimeUs);

    const SensorRegisters held = rig.step(15).registers;
    EXPECT_NEAR(held.exposureUs(), 10'000, module::kLineTimeUs);
    EXPECT_NEAR(held.totalExposure() / automatic, 1, 0.1) << "the gain makes up for it";
}

TEST(ClosedLoop, BlocksMarkedAsChangedAddUpToTheLatestUpload)
{
    CameraRig rig;
    CameraDriver& driver = rig.driver();
    // The changes run in this order on one rig, and each starts from the state that the one before
    // has left.
    const std::function<void()> changes[] = {
        [&] { rig.start(); },
        [&] { rig.camera().light = kDimTungsten; },
        [&] { rig.send(procAmp(KSPROPERTY_VIDEOPROCAMP_CONTRAST, 40)); },
        [&] { rig.send(procAmp(KSPROPERTY_VIDEOPROCAMP_SATURATION, 150)); },
        [&] { rig.send(value(set::kColourEffect, 1)); },
        [&] {
            // The block of the lost upload changes only once.
            driver.inject({.only = Op::UploadParameters});
            // If the failed upload were taken as delivered, its changed block would not be marked
            // again, and the mirror would stay behind the latest upload.
            rig.send(procAmp(KSPROPERTY_VIDEOPROCAMP_HUE, 30));
            rig.send(value(set::kColourEffect, 0));
        },
        [&] { rig.start({.mode = StreamMode::Video}); },
    };
    for (const auto& change : changes) {
        SCOPED_TRACE(&change - changes);
        // Kept so that the last check can tell that the change did reach the parameters. Without
        // it, a change without effect would pass.
        const ByteVector before = driver.imaging.mirror();
        change();
        for (int frame = 0; frame < 5; ++frame) {
            rig.step();
            ASSERT_TRUE(driver.imaging.mirror() == driver.imaging.lastUpload());
        }
        EXPECT_TRUE(driver.imaging.mirror() != before);
    }
    expectCleanEnd(rig);
}

TEST(ClosedLoop, DropsFramesWhoseStatisticsAreUnusable)
{
    CameraRig rig;
    CameraDriver& driver = rig.driver();
    rig.send(extended(kTorch, 1)); // while a light is on, every pass uploads
    rig.start();
    rig.step(3);
    // A length beyond the buffer is cut to it, and the frame is whole.
    for (const Fault::Kind kind : {Fault::Fail, Fault::Short, Fault::Random, Fault::Oversized}) {
        driver.clearLog();
        // Of the four reads the second and third are spoilt. Two uploads are left where the frame
        // is dropped, and all four where the length is merely cut.
        driver.inject({.kind = kind, .only = Op::ReadStatistics, .nth = 2, .times = 2});
        rig.step(4);
        EXPECT_EQ(driver.calls(Op::UploadParameters).size(), kind == Fault::Oversized ? 4u : 2u) << kind;
    }
    expectCleanEnd(rig);
}

TEST(ClosedLoop, SendsARefusedShadingTableAgain)
{
    CameraRig rig;
    CameraDriver& driver = rig.driver();
    // Enough refusals to outlast the 30 frames, so no table has been accepted when the fault is
    // lifted.
    driver.inject({.only = Op::SetShading, .times = 1000});
    rig.start();
    rig.step(30);
    driver.heal();
    driver.clearLog();
    rig.step(3);
    // One call in three frames shows both that the refused table is sent again without a new
    // cause, and that it is not repeated once accepted.
    EXPECT_EQ(driver.calls(Op::SetShading).size(), 1u);
}

TEST(ClosedLoop, RunsWithoutFocusMotorFlashOrNvm)
{
    CameraRig rig({.identity = {.nvm = {}, .flashCapability = 0}, .scene = Scene::chart(2000), .fixedFocus = true});
    rig.camera().light = {.lux = 5000, .kelvin = 6500};
    rig.start();
    rig.send(extended(kFocus, kFocusOnce));
    rig.send(extended(kFlash, kFlashOn));
    rig.step(40);
    const TakenStill still = rig.takeStill();
    expectNeutralMidGrey(still.picture);
    EXPECT_EQ(still.frame.flash, Flash::Off);

    // Without a motor the focus request stays uncompleted, even after the time in which a time-out
    // would have come.
    rig.wait(30s);
    EXPECT_TRUE(rig.driver().calls(Op::SetLens).empty());
    EXPECT_EQ(rig.driver().completions(Done::Focus), 0);
    expectCleanEnd(rig);
}

TEST(ClosedLoop, TwoCamerasInOneProcessDoNotTouchEachOther)
{
    constexpr int kFrames = 25;
    const auto startIndoors = [](CameraRig& rig) {
        rig.camera().light = kDimTungsten;
        rig.start();
    };
    CameraRig alone({.scene = Scene::chart(kSubjectMm)});
    startIndoors(alone);
    // The reference run. The camera below gets the same scene, light and number of frames, and
    // must end in exactly the same state.
    const Frame expected = alone.step(kFrames);

    CameraRig indoors({.scene = Scene::chart(kSubjectMm)});
    // On the heap, so that this camera can be destroyed in the middle of the run: it takes 12
    // frames, goes away on the next turn, and leaves the other to run on for 12 more.
    auto outdoors = std::make_unique<CameraRig>();
    outdoors->camera().light = {.lux = 20'000, .kelvin = 6500};
    outdoors->start();
    startIndoors(indoors);
    for (int frame = 0; frame < kFrames; ++frame) {
        indoors.step();
        if (frame == kFrames / 2)
            outdoors.reset();
        else if (outdoors)
            outdoors->step();
    }
    // Compared without tolerance, which works because two simulated runs with equal input give
    // equal results.
    EXPECT_EQ(indoors.camera().frame().registers, expected.registers);
    EXPECT_EQ(indoors.camera().frame().lens.position, expected.lens.position);
    EXPECT_TRUE(indoors.driver().imaging.lastUpload() == alone.driver().imaging.lastUpload());
}

TEST(ClosedLoop, RunsOnMediaFoundationsOwnQueuesAndTimers)
{
    CameraRig rig({.scene = Scene::chart(kSubjectMm), .dll = productDll(), .realTime = true});
    const CameraDriver& driver = rig.driver();
    rig.camera().light = kDimTungsten;
    rig.start();
    EXPECT_NEAR(rig.step(60).lens.position, module::focusPosition(kSubjectMm), 5);
    expectNeutralMidGrey(rig.takeStill().picture);

    rig.send(extended(kExposure, kAuto));
    driver.await([&] { return driver.completions(Done::Exposure) == 1; }); // no frame comes: it is the time-out
    expectCleanEnd(rig);
}

} // namespace
} // namespace sim

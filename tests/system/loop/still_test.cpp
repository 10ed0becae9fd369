// Stills with the flash and with HDR, from the trigger to the JPEG.
#include "sim/drawing/motion_targets.h"
#include "sim/hdr/bracket.h"
#include "tests/system/loop/support.h"

namespace sim {
namespace {

using namespace request;

/// Takes a still, and notes each change of the light from the trigger until well after it.
std::vector<Flash> lightsAround(CameraRig& rig, TakenStill& still)
{
    std::vector<Flash> lights;
    rig.beforeFrame = [&](Camera& camera) {
        // A light is noted when it differs from the last one noted. Off, Off, PreFlash, Main,
        // Main, Off becomes Off, PreFlash, Main, Off, so the length of each phase does not matter.
        if (const Flash light = camera.frame().flash; lights.empty() || light != lights.back())
            lights.push_back(light);
    };
    still = rig.takeStill();
    // Frames after the still, so that the light going out again is noted too.
    rig.step(8);
    // The hook refers to the local list, so it must be gone before this function returns.
    rig.beforeFrame = nullptr;
    return lights;
}

TEST(FlashStill, GoesThroughPreFlashAndMainFlash)
{
    for (const StreamMode mode : {StreamMode::Preview, StreamMode::PreviewWithStills, StreamMode::Continuous}) {
        SCOPED_TRACE(static_cast<int>(mode));
        CameraRig rig({.scene = Scene::chart(1000), .still = {160, 120}});
        rig.camera().light = {.lux = 2, .kelvin = 2856};
        rig.start({.mode = mode});
        rig.step(25);
        rig.send(extended(kFlash, kFlashAuto | kSingleFlash));

        // The second shot shows that the whole sequence, pre-flash included, starts again after
        // the first.
        for (int shot = 0; shot < 2; ++shot) {
            TakenStill still;
            EXPECT_EQ(lightsAround(rig, still), (std::vector{Flash::Off, Flash::PreFlash, Flash::Main, Flash::Off}));
            EXPECT_EQ(still.frame.flash, Flash::Main);
            EXPECT_TRUE(flashFlagOf(still.sample.Get()));
            const Rgb grey = patchColour(still.picture, kGreyPatch);
            // An 18% grey encodes to about 118, so values from 83 to 153 pass.
            EXPECT_NEAR(grey.g, 255 * srgbEncode(0.18f), 35);
            EXPECT_NEAR(grey.b / grey.r, 1, 0.15) << "balanced for the flash, not for the lamp";
            rig.step(15);
        }
        EXPECT_EQ(rig.driver().queues.triggersCompleted(), 2);
        expectCleanEnd(rig);
    }
}

TEST(FlashStill, AutomaticFlashStaysOffInDaylightAndTheTorchStaysOn)
{
    CameraRig rig({.still = {160, 120}});
    rig.camera().light.lux = 5000;
    rig.start();
    rig.step(20);
    rig.send(extended(kFlash, kFlashAuto | kSingleFlash));
    TakenStill still;
    // A single entry means that the light did not change at all from the trigger to the last
    // frame.
    EXPECT_EQ(lightsAround(rig, still), std::vector{Flash::Off});
    EXPECT_FALSE(flashFlagOf(still.sample.Get()));

    rig.send(extended(kTorch, 1));
    rig.step(6);
    // The automatic flash is still set here. The torch must neither go out for the still nor give
    // way to a flash.
    EXPECT_EQ(lightsAround(rig, still), std::vector{Flash::Torch});
    rig.send(extended(kTorch, 0));
    EXPECT_EQ(rig.step(6).flash, Flash::Off);
    expectCleanEnd(rig);
}

TEST(FlashStill, ALightLeftOnBeforeTheCameraOpenedGoesOut)
{
    // Opened by hand, because the light has to be on before the camera driver is first used.
    CameraRig rig({.open = false});
    rig.driver().imaging.leaveLightOn();
    rig.open();
    rig.start();
    EXPECT_EQ(rig.step(6).flash, Flash::Off);
    expectCleanEnd(rig);
}

RigSetup hdrSetup(Size still)
{
    return {.scene = Scene::fromPicture(drawClouds(160, 120, 1)), .fixedFocus = true, .still = still};
}

TEST(HdrStill, MergesThreeExposuresTwoStopsApart)
{
    CameraRig rig(hdrSetup({320, 240}));
    const CameraDriver& driver = rig.driver();
    rig.start();
    rig.send(extended(kEv, 0, -6));
    // Measured after the compensation has settled, so the stops below are relative to the exposure
    // that the bracket starts from.
    const double usual = rig.step(25).registers.totalExposure();

    std::vector<double> stops;
    rig.beforeFrame = [&](Camera& camera) {
        // Frames outside the HDR stream are passed over, so the list holds the bracket alone. What
        // counts is what has been written to the sensor by that frame.
        if (driver.imaging.stream().hdr)
            stops.push_back(std::log2(camera.sensor.written().totalExposure() / usual));
    };
    const HdrStill still = rig.takeHdrStill();
    ASSERT_EQ(stops.size(), 3u);
    // The expected stops are -2, 0 and 2: a quarter of the usual exposure, the usual one, and four
    // times as much.
    for (const int index : {0, 1, 2})
        EXPECT_NEAR(stops[index], 2 * (index - 1), 0.25);

    ASSERT_TRUE(still.result);
    EXPECT_TRUE(still.result->merged);
    EXPECT_FALSE(still.result->mustCopy);
    // The order of the programs is part of the check. Program 4 runs twice here because both outer
    // exposures are warped; in the night scene, where one of them is given up, it runs once.
    EXPECT_EQ(driver.hdr.accelerator.startedPrograms(), (std::vector{3, 3, 3, 3, 4, 4, 1, 2, 5}));
    // The merged picture must differ from the middle exposure, or nothing was merged, but by less
    // than the dark exposure does.
    const double change = meanDifference(still.picture.bytes, still.exposures[1].bytes);
    EXPECT_GT(change, 1);
    EXPECT_LT(change, meanDifference(still.exposures[0].bytes, still.exposures[1].bytes));
    // A JPEG starts with the bytes FF D8, which read as a little-endian word give 0xD8FF.
    EXPECT_EQ(valueAt<std::uint16_t>(still.jpeg, 0), 0xD8FF);
    expectCleanEnd(rig);
}

/// A street at night: a lit sign, and lit shop and upper windows that show what lies behind them, in a wall that lies
/// in the sensor's noise.
Scene nightStreet()
{
    Scene scene = Scene::fromPicture(drawClouds(160, 120, 3));
    const auto isLit = [](double x, double y) {
        const bool shop = x >= 0.08 && x < 0.5 && y >= 0.55 && y < 0.92;
        // The upper windows repeat every fifth of the width. At x = 0.31 the remainder is 0.11,
        // which is lit; at 0.38 it is 0.18, which is wall.
        const bool upper = y >= 0.08 && y < 0.3 && std::fmod(x, 0.2) >= 0.05 && std::fmod(x, 0.2) < 0.15;
        return shop || upper;
    };
    for (int y = 0; y < scene.height(); ++y) {
        for (int x = 0; x < scene.width(); ++x) {
            const bool lit = isLit((x + 0.5) / scene.width(), (y + 0.5) / scene.height());
            // Lit parts end up 125 times as bright as the wall for the same picture colour.
            scene.at(x, y).colour = scene.at(x, y).colour * (lit ? 2.5f : 0.02f);
        }
    }
    constexpr Rgb kLitSign = {16, 11, 5};
    constexpr Rgb kStroke = {0.01f, 0.01f, 0.01f};
    // The sign goes in before its letters, since each fill replaces what lies beneath it.
    scene.fill({0.55, 0.4, 0.95, 0.52}, {.colour = kLitSign});
    // Each letter is a stem with two bars. The lefts run from 0.58 to 0.86, so the last bar ends
    // at 0.905, inside the sign's edge at 0.95.
    for (int letter = 0; letter < 5; ++letter) {
        const double left = 0.58 + 0.07 * letter;
        scene.fill({left, 0.42, left + 0.015, 0.5}, {.colour = kStroke});
        scene.fill({left, 0.42, left + 0.045, 0.44}, {.colour = kStroke});
        scene.fill({left + 0.015, 0.455, left + 0.04, 0.47}, {.colour = kStroke});
    }
    return scene;
}

/// Where a frame is brighter than `level` in luma.
std::vector<bool> brightAreaOf(const Nv12& image, int level)
{
    // One entry per pixel, row by row, so that two images of the same size can be compared by
    // index.
    std::vector<bool> bright(static_cast<std::size_t>(image.width) * image.height);
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x)
            bright[static_cast<std::size_t>(y) * image.width + x] = image.luma(x, y) > level;
    }
    return bright;
}

TEST(HdrStill, RegistersAHandHeldNightSceneAndShowsItsSignWithoutGhosts)
{
    CameraRig rig({.scene = nightStreet(), .fixedFocus = true, .still = {320, 240}});
    rig.camera().light = {.lux = 0.5, .kelvin = 2856};
    const CameraDriver& driver = rig.driver();
    rig.start();
    rig.step(40);
    // The list of programs expected below holds for a noisy picture, so the test stops if the gain
    // is too low to make one.
    ASSERT_GT(rig.step().registers.gain(), 8) << "a high gain, as at night";

    // The hand moves by a few pixels between the exposures.
    constexpr std::array<std::array<double, 2>, 3> kShake = {{{0.012, -0.01}, {0, 0}, {-0.009, 0.014}}};
    std::size_t exposed = 0;
    rig.beforeFrame = [&](Camera& camera) {
        // The first three frames of the HDR stream each take one shift, and the middle one stays
        // in place as the reference. All other frames, before and after, are set back to no shift.
        const bool inBracket = driver.imaging.stream().hdr && exposed < kShake.size();
        const std::array<double, 2> shift = inBracket ? kShake[exposed++] : std::array<double, 2>{};
        camera.view.shiftX = shift[0];
        camera.view.shiftY = shift[1];
    };
    const HdrStill still = rig.takeHdrStill();
    rig.beforeFrame = nullptr;
    // If fewer frames had been shifted, the rest of the test would prove nothing about a moving
    // hand.
    ASSERT_EQ(exposed, kShake.size());
    // The bright frame, which holds what the night hides, is registered and warped. In this noise the dark one is not
    // a clear match in every quarter, and the reference takes its place.
    ASSERT_TRUE(still.result);
    EXPECT_TRUE(still.result->merged);
    EXPECT_EQ(driver.hdr.accelerator.startedPrograms(), (std::vector{3, 3, 3, 3, 4, 1, 2, 5}));

    // Ghosts of the sign would light where the middle exposure is dark, or darken its letters.
    const std::vector<bool> sign = brightAreaOf(still.exposures[1], 128);
    const std::vector<bool> merged = brightAreaOf(still.picture, 128);
    // More than 3072 of the 76,800 pixels must be bright. In an almost black picture the
    // comparison below would pass without a sign to compare.
    ASSERT_GT(std::ranges::count(sign, true), 320 * 240 / 25);
    std::size_t differing = 0;
    for (std::size_t index = 0; index < sign.size(); ++index)
        differing += sign[index] != merged[index];
    // Fewer than 384 pixels may change sides, which leaves room for noise along the edges but not
    // for a second outline of the sign.
    EXPECT_LT(differing, sign.size() / 200);
    expectCleanEnd(rig);
}

TEST(HdrStill, MergesFramesWhoseRowsArePadded)
{
    // Each row of 128 samples is followed by 32 bytes of padding.
    constexpr int kStride = 160;
    RigSetup setup = hdrSetup({128, 96});
    setup.stillStride = setup.stillPitch = kStride;
    CameraRig rig(setup);
    rig.start();
    rig.step(10);
    const HdrStill still = rig.takeHdrStill();

    const std::vector<Call> registered = rig.driver().calls(Op::HdrRegisterInputs);
    ASSERT_EQ(registered.size(), 1u);
    // Packed, an input takes 18,432 bytes. With the padding it would be 23,040, so the two cannot
    // be confused.
    EXPECT_EQ(valueAt<std::uint32_t>(registered[0].data, 0), 128 * 96 * 3 / 2) << "the inputs' rows are packed";
    EXPECT_EQ(valueAt<std::uint32_t>(registered[0].data, 12), std::uint32_t{kStride});
    ASSERT_TRUE(still.result);
    EXPECT_TRUE(still.result->merged);
    const double change = meanDifference(still.picture.bytes, still.exposures[1].bytes);
    EXPECT_GT(change, 1);
    EXPECT_LT(change, meanDifference(still.exposures[0].bytes, still.exposures[1].bytes));
    EXPECT_EQ(valueAt<std::uint16_t>(still.jpeg, 0), 0xD8FF);
    expectCleanEnd(rig);
}

TEST(HdrStill, IsTheMiddleExposureWhenADriverCallFails)
{
    CameraRig rig(hdrSetup({128, 96}));
    CameraDriver& driver = rig.driver();
    rig.start();
    rig.step(15);
    // The still taken next is a trial run without faults. Its log is the list of calls that the
    // loop then makes fail, one per still.
    driver.clearLog();
    rig.takeHdrStill();
    const std::vector<Call> calls = driver.calls();

    std::map<Op, int> seen;
    for (const Call& call : calls) {
        // This relies on the order of the Op values: those from HdrWantsInputs on belong to the
        // HDR still, and the earlier ones are passed over.
        if (call.op < Op::HdrWantsInputs)
            continue;
        // Counts the calls of each kind separately, so the third AllocateBuffer in the log becomes
        // the fault with nth = 3 in its own still.
        const int nth = ++seen[call.op];
        SCOPED_TRACE(std::string(nameOf(call.op)) + ' ' + std::to_string(nth));
        driver.inject({.only = call.op, .nth = nth});
        const HdrStill still = rig.takeHdrStill();
        // heal() tells whether a fault was still waiting. If so, the call was not repeated and
        // this turn has tested nothing.
        EXPECT_FALSE(driver.heal()) << "the call did not come";

        // The picture does not depend on these.
        const bool isHarmless = call.op == Op::HdrWantsInputs || call.op == Op::HdrEnd || call.op == Op::ReleaseBuffer;
        // Without all three inputs there is no trigger, and a report that fails brings nothing.
        const bool isUnreported = (call.op == Op::AllocateBuffer && nth <= 3) || call.op == Op::HdrRegisterInputs ||
                                  call.op == Op::HdrReportResult;
        ASSERT_EQ(still.result.has_value(), !isUnreported);
        EXPECT_EQ(still.result && still.result->merged, isHarmless);
        // When the merge is given up, the picture must equal the middle exposure byte for byte,
        // without traces of a half-finished merge.
        EXPECT_TRUE(isHarmless || still.picture.bytes == still.exposures[1].bytes);
        // Buffers and channels must be given back after every failure, since the next turn uses
        // the same camera.
        ASSERT_EQ(driver.hdr.accelerator.liveBuffers(), 0u);
        ASSERT_EQ(driver.hdr.accelerator.openChannels(), 0u);
    }
    // The undisturbed still starts nine programs, and each of them has had its turn to fail.
    EXPECT_EQ(seen[Op::RunProgram], 9);
    expectCleanEnd(rig);
}

TEST(HdrStill, EachCameraRunsItsProgramsOnItsOwnDriver)
{
    CameraRig first(hdrSetup({128, 96}));
    const CameraRig second(hdrSetup({128, 96}));
    first.start();
    first.step(10);
    EXPECT_TRUE(first.takeHdrStill().result.value().merged);
    // The second camera is open but idle, so a single call on its accelerator would mean that the
    // first had used the wrong driver.
    EXPECT_EQ(second.driver().hdr.accelerator.callCount(), 0);
}

TEST(HdrStill, TheProductCarriesNoStandInsAndFallsBack)
{
    RigSetup setup = hdrSetup({128, 96});
    setup.dll = productDll();
    CameraRig rig(setup);
    // With firmware built in, the fallback checked below would not take place.
    if (SYSTEM_TEST_HAS_FIRMWARE)
        GTEST_SKIP() << "it was built with firmware";
    for (int resource = 300; resource <= 304; ++resource)
        EXPECT_FALSE(FindResourceW(rig.library().module(), MAKEINTRESOURCEW(resource), L"BINARY"));

    rig.start();
    rig.step(10);
    const HdrStill still = rig.takeHdrStill();
    // No merge has been made in place, so the result asks for a copy, and the picture is the
    // middle exposure unchanged.
    EXPECT_TRUE(still.result.value().mustCopy);
    EXPECT_TRUE(still.picture.bytes == still.exposures[1].bytes);
    expectCleanEnd(rig);
}

} // namespace
} // namespace sim

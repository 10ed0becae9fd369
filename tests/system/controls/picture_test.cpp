// Settings that no getter reports, seen in the picture and in a still's EXIF items.
#include "tests/system/controls/client.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

namespace qv::test {
namespace {

using namespace sim::request;
using sim::CameraRig;
using Numbers = std::vector<std::int32_t>;

/// The mean distance of the next frame's colours from grey.
double colourfulness(CameraRig& rig)
{
    // Steps first, so that a setting made just before shows in the picture. In NV12 the chroma
    // bytes follow the luma plane, and 128 is neutral for both components, so a grey picture gives
    // 0.
    rig.step();
    const sim::Nv12 picture = rig.picture();
    const auto chroma = std::span(picture.bytes).subspan(picture.chromaOffset(0, 0));
    const auto addDistance = [](double sum, int value) { return sum + std::abs(value - 128); };
    return std::accumulate(chroma.begin(), chroma.end(), 0.0, addDistance) / static_cast<double>(chroma.size());
}

TEST(PictureSettings, SaturationAndEffectsReachTheIsp)
{
    constexpr std::uint32_t kSaturation = KSPROPERTY_VIDEOPROCAMP_SATURATION;
    sim::RigSetup setup = smallCamera({.settings = {.saturation = 0}});
    // The fault must be in place before the camera opens, because it is to hit the read of the
    // settings on opening. The saturation of 0 in the driver's settings then has no effect, and
    // the picture must be about as colourful as at the neutral value of 100.
    setup.open = false;
    CameraRig rig(setup);
    rig.driver().inject({.only = sim::Op::GetSettings});
    rig.open();
    rig.start();
    rig.step(15);
    const double withoutSettings = colourfulness(rig);

    rig.send(procAmp(kSaturation, 100));
    const double neutral = colourfulness(rig);
    // Makes sure that the scene has colour at all; without it the ratios below would hold for a
    // grey picture too.
    EXPECT_GT(neutral, 4);
    EXPECT_NEAR(withoutSettings, neutral, 0.1 * neutral);
    rig.send(procAmp(kSaturation, 50));
    EXPECT_NEAR(colourfulness(rig), 0.5 * neutral, 0.1 * neutral);
    // Asks for the settings to be read again. This time the read succeeds, and its saturation of 0
    // takes the colour away.
    rig.send(value(sim::set::kSettings, 4));
    EXPECT_LT(colourfulness(rig), 1);

    EXPECT_EQ(rig.control()->SetSceneMode(SCENE_MODE_FIREWORKS), E_NOTIMPL);
    EXPECT_NEAR(colourfulness(rig), neutral, 0.1 * neutral) << "even a refused scene clears the adjustments";
    rig.send(value(sim::set::kColourEffect, COLORFX_Mono));
    EXPECT_LT(colourfulness(rig), 1);
}

// Tag numbers of the EXIF standard for the photo directory.
enum Tag : std::uint16_t {
    kExposureTime = 0x829A,
    kFNumber = 0x829D,
    kProgram = 0x8822,
    kIsoSpeed = 0x8827,
    kShutterSpeed = 0x9201,
    kBrightness = 0x9203,
    kBias = 0x9204,
    kMetering = 0x9207,
    kLightSource = 0x9208,
    kFlashFired = 0x9209
};

/// The single shorts and rationals in the photo directory of a little-endian EXIF segment.
std::map<std::uint16_t, Numbers> photoItemsOf(const sim::FrameBytes& jpeg)
{
    // Walks the TIFF structure inside the JPEG: from the header to the first directory, from there
    // through its pointer to the photo directory, and then over the entries of that one. Items of
    // other types, and shorts with more than one value, are left out of the result.
    constexpr std::uint16_t kPhotoDirectory = 0x8769;
    constexpr std::uint16_t kShort = 3, kRational = 5, kSignedRational = 10;
    // Offsets in the segment count from the byte after the six-byte Exif mark. The length is given
    // by hand because the mark ends in zero bytes, which would otherwise cut the string short.
    const sim::ByteSpan tiff(std::ranges::search(jpeg, std::string_view("Exif\0\0", 6)).end(), jpeg.end());
    const auto u16 = [&](std::size_t at) { return sim::valueAt<std::uint16_t>(tiff, at); };
    const auto i32 = [&](std::size_t at) { return sim::valueAt<std::int32_t>(tiff, at); };

    // The header holds the offset of the first directory at byte 4. A directory begins with a
    // two-byte count, and its entries are 12 bytes long: tag, type, number of values, and a value
    // or an offset.
    std::size_t pointer = i32(4) + 2;
    while (u16(pointer) != kPhotoDirectory)
        pointer += 12;
    const std::size_t directory = i32(pointer + 8);

    std::map<std::uint16_t, Numbers> items;
    for (std::size_t index = 0; index < u16(directory); ++index) {
        const std::size_t entry = directory + 2 + 12 * index;
        const std::uint16_t type = u16(entry + 2);
        // A single short fits into the entry itself, at byte 8. A rational takes eight bytes, so
        // there the entry holds an offset, which leads to the numerator and, four bytes on, the
        // denominator.
        if (type == kShort && i32(entry + 4) == 1)
            items[u16(entry)] = {u16(entry + 8)};
        else if (type == kRational || type == kSignedRational)
            items[u16(entry)] = {i32(i32(entry + 8)), i32(i32(entry + 8) + 4)};
    }
    return items;
}

TEST(PictureSettings, AStillSaysHowItWasTaken)
{
    // The same choices go to both kinds of camera, so that the differences in the items come from
    // the camera and not from the settings.
    const auto chooseSettings = [](const CameraRig& rig) {
        constexpr int kSpot = 1;
        constexpr int kTungsten = 1;
        invoke(rig, Ae::SetExposureMode, kAllManual);
        invoke(rig, Ae::SetExposureParameter, kTimeParameter, -6);
        invoke(rig, Ae::SetExposureParameter, kIsoParameter, 400);
        invoke(rig, Ae::SetEvCompensation, -0.5f);
        invoke(rig, Ae::SetMeteringMode, kSpot);
        invoke(rig, Awb::SetAwbMode, kTungsten);
    };
    // The items on which both cameras agree. The compensation of -0.5 is written as -50/100, and
    // the tungsten white balance becomes light source 3. The map is not const because looking up
    // an absent tag adds an empty entry, which then fails the comparison.
    const auto expectSettings = [](std::map<std::uint16_t, Numbers>& items) {
        EXPECT_EQ(items[kProgram], Numbers{1});
        EXPECT_EQ(items[kBias], (Numbers{-50, 100}));
        EXPECT_EQ(items[kLightSource], Numbers{3});
        EXPECT_EQ(items[kBrightness], (Numbers{-20, 1}));
        EXPECT_EQ(items[kFlashFired], Numbers{0});
    };

    // With the 3A on the host, the still tells the exposure in effect. A chosen -6 means 1/64 s or
    // 15'625 us, but the time is near 15'500 us, and the shutter speed follows it: -log2(0.0155)
    // is 6.011, written in thousandths.
    CameraRig host(smallCamera());
    host.start();
    host.step(3);
    chooseSettings(host);
    host.send(procAmp(KSPROPERTY_VIDEOPROCAMP_BRIGHTNESS, -20));
    auto items = photoItemsOf(host.takeStill().jpeg);
    expectSettings(items);
    EXPECT_EQ(items[kMetering], Numbers{3});
    EXPECT_NEAR(items[kIsoSpeed].at(0), 400, 20);
    EXPECT_NEAR(items[kExposureTime].at(0), 15'500, 50);
    EXPECT_NEAR(items[kShutterSpeed].at(0), 6011, 5);
    EXPECT_NEAR(items[kFNumber].at(0), 100 * sim::module::kFNumber, 1);

    // This camera takes its pictures with its own ISP, so the items repeat the nominal choice:
    // exactly 1/64 s, and a shutter speed of 6000/1000. Its metering mode cannot be set, so the
    // item says average (1) and not spot (3), and there is no f-number.
    CameraRig withIsp(smallCamera({.cameraType = 1}));
    chooseSettings(withIsp);
    // The brightness is put directly into the driver's table of controls, from which it must be
    // fetched for the still.
    withIsp.driver().queues.control(sim::set::kProcAmp, KSPROPERTY_VIDEOPROCAMP_BRIGHTNESS) =
        procAmp(KSPROPERTY_VIDEOPROCAMP_BRIGHTNESS, -20);
    const auto still = withIsp.pin(CameraRig::kImage).pass(sim::makeSample(sim::Nv12(160, 120).bytes));
    items = photoItemsOf(sim::bytesOf(still.Get()));
    expectSettings(items);
    EXPECT_EQ(items[kMetering], Numbers{1});
    EXPECT_EQ(items[kIsoSpeed], Numbers{400});
    EXPECT_EQ(items[kExposureTime], (Numbers{15'625, 1'000'000}));
    EXPECT_EQ(items[kShutterSpeed], (Numbers{6000, 1000}));
    EXPECT_FALSE(items.contains(kFNumber));
}

TEST(PictureSettings, AStillUnderTheFlashOrALockedExposureKeepsItsWords)
{
    constexpr int kFlashWhiteBalance = 7;
    constexpr std::int32_t kExifFlash = 4;
    // A host camera is triggered and makes the JPEG itself; with an ISP, a finished NV12 picture
    // is passed through the image pin instead.
    const auto stillOf = [](CameraRig& rig) {
        if (rig.driver().identity.cameraType == 0)
            return photoItemsOf(rig.takeStill().jpeg);
        const auto still = rig.pin(CameraRig::kImage).pass(sim::makeSample(sim::Nv12(160, 120).bytes));
        return photoItemsOf(sim::bytesOf(still.Get()));
    };

    CameraRig host(smallCamera());
    host.start();
    host.step(3);
    invoke(host, Awb::SetAwbMode, kFlashWhiteBalance);
    EXPECT_EQ(stillOf(host)[kLightSource], Numbers{kExifFlash});

    // The camera locks an exposure by a flag of its own, beside the mode's.
    const struct {
        // The exposure program expected for a mode: 2 is the normal program, 1 is manual and 4
        // gives priority to the shutter time.
        int mode;
        std::int32_t program;
    } locked[] = {{kAllAuto, 2}, {kAllManual, 1}, {kManualTime, 4}};
    for (const auto& exposure : locked) {
        SCOPED_TRACE(exposure.mode);
        // Each row needs a new rig, since the lock set at the end of a row would make the next
        // change of mode fail.
        CameraRig withIsp(smallCamera({.cameraType = 1}));
        invoke(withIsp, Awb::SetAwbMode, kFlashWhiteBalance);
        invoke(withIsp, Ae::SetExposureMode, exposure.mode);
        invoke(withIsp, Ae::SetExposureParameter, kIsoParameter, 400);
        ASSERT_EQ(invoke(withIsp, Ae::SetAeLock, TRUE), S_OK);
        auto items = stillOf(withIsp);
        EXPECT_EQ(items[kProgram], Numbers{exposure.program});
        EXPECT_EQ(items[kLightSource], Numbers{kExifFlash});
    }
}

} // namespace
} // namespace qv::test

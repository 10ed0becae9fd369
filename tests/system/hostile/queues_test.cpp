// Requests and notifications that no application would send, between frames.
#include "tests/system/hostile/support.h"

namespace sim {
namespace {

using namespace request;

template <typename Choices>
auto oneOf(Random& random, const Choices& choices)
{
    return choices[random.integer(0, choices.size() - 1)];
}

void fillWithAbsurdWords(std::span<std::uint8_t> bytes, Random& random)
{
    for (std::size_t offset = 0; offset < bytes.size(); offset += 4) {
        const std::uint32_t word = absurdWord(random);
        std::memcpy(&bytes[offset], &word, sizeof word);
    }
}

/// Of a set that the plug-in knows, or it would not get far.
Record absurdRequest(Random& random)
{
    const std::array sets{set::kProcAmp,      set::kProcAmp,  set::kCameraControl, set::kCameraControl, set::kExtended,
                          set::kExtended,     set::kExtended, set::kExtended,      set::kJpegQuality,   set::kRegion,
                          set::kRegion,       set::kFace,     set::kStabilisation, set::kColourEffect,  set::kAeTarget,
                          set::kVideoControl, set::kRedEye,   set::kAeMotion,      set::kSettings,      set::kQueue};
    if (random.chance(0.1))
        return oneOf(random, std::array{stillTrigger(), value(set::kHdr, 1), value(set::kHdr, 0)});
    Record record(oneOf(random, sets), random.integer(0, 19), {}, absurdWord(random));
    fillWithAbsurdWords(std::span(record.bytes).subspan(Record::kDataOffset), random);
    return record;
}

Notification absurdNotification(CameraRig& rig, Random& random)
{
    if (random.chance(0.5)) {
        Stream stream = smallStream(StreamMode{static_cast<std::uint32_t>(random.integer(0, 4))});
        stream.size = stream.mode == StreamMode::Video ? smallCamera().video : smallCamera().preview;
        stream.hdr = random.chance(0.3);
        ByteVector record = rig.driver().imaging.start(stream);
        if (random.chance(0.7))
            spoilSomeWords(record, random);
        return Notification(notify::kStream, record);
    }

    Notification notification(
        oneOf(random, std::array{notify::kStop, notify::kProcAmp, notify::kCameraControl, notify::kAeTrigger,
                                 notify::kCapture, notify::kCapture, notify::kHdrTrigger, set::kQueue}));
    fillWithAbsurdWords(std::span(notification.bytes).subspan(sizeof(GUID)), random);
    return notification;
}

void pester(CameraRig& rig, Random& random)
{
    for (int count = 0; count < 300; ++count) {
        if (random.chance(0.8))
            rig.send(absurdRequest(random));
        else
            rig.send(absurdNotification(rig, random));
        if (random.chance(0.4))
            rig.step();
        if (random.chance(0.01))
            rig.picture();
        if (random.chance(0.01))
            rig.pin(CameraRig::kImage).pass(makeSample(FrameBytes(128 * 96 * 3 / 2, 0x80)));
    }
}

TEST(HostileQueues, LeaveACameraThatWorks)
{
    for (int seed = 1; seed <= std::max(seedsAskedFor(), 1) && !HasFailure(); ++seed) {
        std::printf("Seed %d\n", seed);
        std::fflush(stdout);
        Random random(seed);
        CameraRig rig(smallCamera());
        rig.start(smallStream());
        pester(rig, random);

        rig.send(faces(0));
        rig.send(value(set::kColourEffect, 0));
        startAfresh(rig);
        expectResponsive(rig);
        expectSettles(rig);
        EXPECT_FALSE(rig.takeStill().jpeg.empty());
        expectCleanEnd(rig);
    }
}

TEST(HostileQueues, AStillWhoseFlashIsCalledOffIsTakenWithoutIt)
{
    const std::function<void(CameraDriver&)> mishaps[] = {
        [](CameraDriver& driver) { driver.inject({.only = Op::SetLightMode}); },
        // A manual exposure leaves an automatic flash off. It comes just as the pre-flash is ordered.
        [](CameraDriver& driver) {
            driver.inject({.kind = Fault::Tamper, .only = Op::SetLightMode, .tamper = [&](Exchange&, HRESULT&) {
                               driver.queues.post(cameraControl(KSPROPERTY_CAMERACONTROL_EXPOSURE, -5));
                           }});
        }};
    CameraRig rig(smallCamera());
    rig.camera().light.lux = 2;
    rig.send(extended(kFlash, kFlashAuto));
    for (const StreamMode mode : {StreamMode::Preview, StreamMode::PreviewWithStills}) {
        for (const auto& mishap : mishaps) {
            rig.start(smallStream(mode));
            rig.send(cameraControl(KSPROPERTY_CAMERACONTROL_EXPOSURE, 0, kAuto));
            rig.step(15);
            mishap(rig.driver());
            EXPECT_NE(rig.takeStill().frame.flash, Flash::Main);
            EXPECT_FALSE(rig.driver().heal()) << "a pre-flash was ordered";
            EXPECT_EQ(rig.step(6).flash, Flash::Off);
        }
    }
    expectCleanEnd(rig);
}

TEST(HostileQueues, AreHarmlessToACameraWithItsOwnIsp)
{
    for (int seed = 1; seed <= std::max(seedsAskedFor(), 1); ++seed) {
        Random random(seed);
        RigSetup setup = smallCamera();
        setup.identity.cameraType = 1;
        CameraRig rig(setup);
        rig.start(smallStream());
        pester(rig, random);
        expectCleanEnd(rig);
    }
}

} // namespace
} // namespace sim

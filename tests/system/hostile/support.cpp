/*
 * Makes damaged numbers and bytes from a random generator, brings a rig back to a known state, and
 * checks that the control loop still works there. The expect functions need a running stream, such
 * as the one startAfresh() leaves behind. They pick their targets from the present exposure and
 * light, so that repeated calls on one rig each demand a real change.
 */
#include "tests/system/hostile/support.h"

#include <cstdlib>

namespace sim {

using namespace request;

int seedsAskedFor()
{
    const char* seeds = std::getenv("QV_HOSTILE_SEEDS");
    // atoi() gives 0 for text that does not start with a number, which then asks for the short
    // form.
    return seeds ? std::atoi(seeds) : 1;
}

RigSetup smallCamera()
{
    return {.scene = Scene::chart(400), .preview = {128, 96}, .video = {320, 240}, .still = {128, 96}};
}

Stream smallStream(StreamMode mode)
{
    return {.mode = mode, .grid = {16, 12}};
}

std::uint32_t absurdWord(Random& random)
{
    // Bit 8, for instance, offers 256, 255 and 0xFFFFFF00: a power of two, the number just below
    // it, and its negative.
    const std::uint32_t bit = 1u << random.integer(0, 31);
    const std::array choices{0u,
                             bit,
                             bit - 1,
                             0 - bit,
                             static_cast<std::uint32_t>(random.bits()),
                             0x7FFFFFFFu,
                             0x80000000u,
                             0xFFFFFFFFu,
                             static_cast<std::uint32_t>(random.integer(1, 16))};
    return choices[random.integer(0, choices.size() - 1)];
}

void spoilSomeWords(std::span<std::uint8_t> bytes, Random& random)
{
    constexpr int kFrontWords = 12;
    const int words = bytes.size() / 4;
    for (int count = words > 0 ? random.integer(1, 3) : 0; count > 0; --count) {
        // In two cases out of five the choice is narrowed to the first 48 bytes. The minimum keeps
        // it inside shorter buffers, and an empty one has no turn of the loop at all.
        const int among = random.chance(0.4) ? std::min(words, kFrontWords) : words;
        const std::uint32_t word = absurdWord(random);
        std::memcpy(&bytes[4 * random.integer(0, among - 1)], &word, sizeof word);
    }
}

void startAfresh(CameraRig& rig)
{
    constexpr std::uint32_t kReadSettingsAgain = 4;
    // A drain that failed has left records in the queues.
    while (!rig.driver().queues.drained()) {
        rig.driver().queues.signal(Queues::kNotification);
        rig.driver().queues.signal(Queues::kRequest);
        rig.settle();
    }
    rig.send(Notification(notify::kCapture, 0));
    rig.send(value(set::kHdr, 0));
    rig.send(Notification(notify::kCapture, 0));
    rig.driver().hdr.endCapture();

    rig.start(smallStream());
    for (const Record& request :
         {region({}, 0), extended(kTorch, 0), extended(kExposure, kAuto), extended(kWhiteBalance, kAuto),
          extended(kFocus, kFocusContinuously), value(set::kSettings, kReadSettingsAgain)})
        rig.send(request);
}

void expectResponsive(CameraRig& rig)
{
    CameraDriver& driver = rig.driver();
    // The target lies across the 7000 us mark, at least 3000 us from the present time: 5000 leads
    // to 10,000, and 9000 to 4000. A sensor that stands still cannot pass.
    const bool wasShort = rig.camera().sensor.written().exposureUs() < 7000;
    const int wantedUs = wasShort ? 10'000 : 4000;
    driver.clearLog();
    // The request counts in units of 100 ns, so 4000 us is sent as 40,000.
    rig.send(extended(kExposure, kManual, 10 * wantedUs));
    EXPECT_EQ(driver.completions(Done::Exposure), 1);
    rig.send(procAmp(KSPROPERTY_VIDEOPROCAMP_HUE, wasShort ? 20 : -20));

    // A focus run holds the exposure until it ends.
    const auto obeyed = [&] { return std::abs(rig.camera().sensor.written().exposureUs() - wantedUs) < 100; };
    EXPECT_TRUE(rig.stepUntil(obeyed, 150));
    EXPECT_FALSE(driver.calls(Op::UploadParameters).empty());
    rig.send(procAmp(KSPROPERTY_VIDEOPROCAMP_HUE, 0));
    rig.send(extended(kExposure, kAuto));
    driver.clearLog();
}

void expectSettles(CameraRig& rig)
{
    Camera& camera = rig.camera();
    // Each call turns the light the other way, from 3000 K to 6000 K or back, and moves the
    // subject with it.
    const bool wasWarm = camera.light.kelvin < 4000;
    const float subjectMm = wasWarm ? 400 : 200;
    camera.light = wasWarm ? Light{.lux = 2000, .kelvin = 6000} : Light{.lux = 200, .kelvin = 3000};
    camera.setScene(Scene::chart(subjectMm));
    rig.step(50);

    const auto inFocus = [&] { return std::abs(camera.lens.position - module::focusPosition(subjectMm)) < 15; };
    EXPECT_TRUE(rig.stepUntil(inFocus, 150)) << "the lens is at " << camera.lens.position;
    const Rgb grey = patchColour(rig.picture(), kGreyPatch);
    EXPECT_NEAR(std::log2(srgbDecode(grey.g / 255) / surface::kGrey.g), 0, 1) << "stops";
    EXPECT_NEAR(grey.r / grey.g, 1, 0.1);
    EXPECT_NEAR(grey.b / grey.g, 1, 0.1);
}

} // namespace sim

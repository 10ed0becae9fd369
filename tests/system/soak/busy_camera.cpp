/*
 * Keeps one simulated camera under random load from several threads, then brings it to a state
 * that can be compared. Filming threads take turns at the stream under a lock, while others change
 * controls without it, and all of them stop by a shared frame count that a hook in the rig raises.
 * Requests that must be completed go through the ledger, which tracks what is still open; the
 * others go straight to the driver. Coming to rest uses the stream without taking the lock, so it
 * must not run while a thread is filming.
 */
#include "tests/system/soak/busy_camera.h"

#include "plugin/controller/interfaces.h"

#include <cmath>

namespace sim {
namespace {

using namespace request;
using namespace qv::plugin;

constexpr Size kGrid{16, 12};
constexpr Size kPicture{128, 96};
constexpr Size kVideo{320, 240};
constexpr std::uint32_t kPowerLineFrequency = 13;

template <typename T>
T oneOf(Random& random, std::initializer_list<T> choices)
{
    // The list must not be empty. A value that is listed twice is twice as likely: {kAuto, kAuto,
    // kManual} gives automatic two times in three.
    return choices.begin()[random.integer(0, static_cast<int>(choices.size()) - 1)];
}

std::uint32_t upTo(Random& random, int most)
{
    return static_cast<std::uint32_t>(random.integer(0, most));
}

} // namespace

BusyCamera::BusyCamera()
    : rig({.scene = Scene::chart(400), .preview = kPicture, .video = kVideo, .still = kPicture, .realTime = true})
{
    // The hook keeps a pointer to this object, so the camera must stay where it was built. The
    // count is atomic because meddling threads read it while frames are made.
    rig.beforeFrame = [this](Camera&) { ++frames; };
}

void BusyCamera::start(StreamMode mode)
{
    rig.start({.mode = mode, .grid = kGrid});
    ++restarts;
}

void BusyCamera::takeStill(bool hdr)
{
    const FrameBytes jpeg = hdr ? rig.takeHdrStill().jpeg : rig.takeStill().jpeg;
    // FF D8 is the marker that opens every JPEG.
    require(jpeg.size() > 2 && jpeg[0] == 0xFF && jpeg[1] == 0xD8, "a still is no JPEG");
    ++stills;
}

void BusyCamera::comeToRest()
{
    // Requests still open would make each rest start from a different state, so they are seen
    // through first. The settings go out before the streams start because stabilisation takes
    // effect with the next stream.
    awaitCompletions();
    rig.send(value(set::kStabilisation, 1));
    rig.send(value(set::kRedEye, 1));
    rig.send(faces(7));
    for (const StreamMode mode : {StreamMode::Video, StreamMode::Preview}) {
        start(mode);
        rig.step(5);
        rig.picture();
    }
    takeStill(false);
    takeStill(true);
}

void BusyCamera::filmUntil(int frameCount, std::uint64_t seed)
{
    Random random(seed);
    // The target is a total for the camera, not a number for this call. It can be overshot, since
    // a turn that begins just below it still runs to its end.
    while (frames < frameCount) {
        callInterface(random);
        takeTurn(random);
    }
}

void BusyCamera::meddleUntil(int frameCount, std::uint64_t seed)
{
    Random random(seed);
    while (frames < frameCount) {
        sendRequest(random);
        sendAwaitedRequest(random);
        callInterface(random);
        // The cap prevents a wait for frames that no one will make: at 98 of 100, a draw of 7
        // waits for frame 100, not 105, because the filming threads stop at 100.
        const int next = std::min(frames + random.integer(1, 7), frameCount);
        rig.driver().await([&] { return frames >= next; });
    }
}

void BusyCamera::awaitCompletions()
{
    // White balance needs frames, the others may need their time-outs. A busy machine can be short of either.
    constexpr int kMostFrames = 1000;
    const auto deadline = std::chrono::steady_clock::now() + kPatience;

    start(StreamMode::Preview);
    // Asking the ledger also books new completions and empties the driver's log, so the log does
    // not grow during a long wait.
    for (int waited = 0; ledger.awaited() != 0; ++waited) {
        // Both limits must be passed before this gives up: a fast machine may run 1000 frames long
        // before a time-out is due, and a slow one may reach the deadline with few frames made.
        if (waited > kMostFrames && std::chrono::steady_clock::now() > deadline)
            throw std::runtime_error("never completed: requests of kinds " + std::to_string(ledger.awaited()));
        rig.step();
    }
}

// ---- What a thread may do at any time

void BusyCamera::sendRequest(Random& random)
{
    const auto automaticOrNot = oneOf<std::uint32_t>(random, {kAuto, kAuto, kManual});
    // All entries are built before one is picked, so those dropped use up random numbers too. The
    // scene is 1 << n >> 1 with n from 0 to 12: no bit for 0, and a single bit up to 0x800
    // otherwise.
    rig.send(oneOf(
        random,
        {
            procAmp(upTo(random, KSPROPERTY_VIDEOPROCAMP_SATURATION), random.integer(-100, 200)),
            procAmp(KSPROPERTY_VIDEOPROCAMP_WHITEBALANCE, random.integer(2000, 9000), automaticOrNot),
            procAmp(kPowerLineFrequency, random.integer(0, 2), automaticOrNot),
            cameraControl(KSPROPERTY_CAMERACONTROL_ZOOM, random.integer(0, 60)),
            cameraControl(KSPROPERTY_CAMERACONTROL_EXPOSURE, random.integer(-11, -3), automaticOrNot),
            cameraControl(KSPROPERTY_CAMERACONTROL_FOCUS, random.integer(0, 1023), automaticOrNot),
            extended(kScene, 1u << upTo(random, 12) >> 1),
            extended(kIso, random.chance(0.7) ? kAuto : 1u << random.integer(1, 8)),
            extended(kEv, 0, random.integer(-12, 12)),
            extended(kFlash, oneOf<std::uint32_t>(random, {kFlashOff, kFlashOn, kFlashAuto, kFlashOn | kSingleFlash})),
            extended(kTorch, oneOf(random, {0, 0, 0, 1, 2}), random.integer(0, 100)),
            faces(upTo(random, 7)),
            value(set::kStabilisation, random.chance(0.3)),
            value(set::kRedEye, random.chance(0.2)),
            value(set::kJpegQuality, upTo(random, 2)),
            value(set::kColourEffect, upTo(random, 12)),
            value(set::kAeTarget, upTo(random, 2)),
            value(set::kSettings, 4),
        }));
}

void BusyCamera::sendAwaitedRequest(Random& random)
{
    const std::uint32_t lock = random.chance(0.15) ? kLock : 0u;
    const bool manual = random.chance(0.25);
    switch (random.integer(0, 2)) {
    case 0:
        // The lock binds to the automatic mode alone, since | comes before the conditional: a
        // manual request never carries it. Focus below follows the same rule, and there continuous
        // focus goes without the lock as well.
        ledger.post(Done::Exposure,
                    extended(kExposure, manual ? kManual : kAuto | lock, random.integer(5000, 400'000)));
        break;
    case 1:
        ledger.post(Done::WhiteBalance, extended(kWhiteBalance, kAuto | lock));
        break;
    default:
        const std::uint32_t automatic = random.chance(0.5) ? kFocusOnce | lock : kFocusContinuously;
        ledger.post(Done::Focus, extended(kFocus, manual ? kManual : automatic, random.integer(0, 1023)));
    }
    rig.settle();
}

// Some of these calls are refused, depending on what the other threads have just done.
void BusyCamera::callInterface(Random& random)
{
    const ComPtr<IAdvCIExtControl> control = rig.control();
    const auto exposure = query<IAdvCIAEControl>(control.Get(), IID_IAdvCIAEControl);
    const auto whiteBalance = query<IAdvCIAWBControl>(control.Get(), IID_IAdvCIAWBControl);
    const auto focus = query<IAdvCIAFControl>(control.Get(), IID_IAdvCIAFControl);
    const auto flash = query<IAdvCIFlashControl>(control.Get(), IID_IAdvCIFlashControl);
    const auto tuning = query<IAdvCITuningControl>(control.Get(), IID_IAdvCITuningControl);
    const BOOL seldom = random.chance(0.2);
    const std::uint32_t choice = upTo(random, 7);
    qv_data_ref makernote{};

    // Unlike the list of requests, these are closures, so just the chosen one runs and draws
    // further numbers. The remainders fold the choice of 0 to 7 into the smaller enumerations.
    const auto call = oneOf<std::function<HRESULT()>>(
        random, {
                    [&] { return control->SetSceneMode(static_cast<ADVCI_SCENE_MODE>(choice)); },
                    [&] { return control->SetColorFX(static_cast<ADVCI_COLOR_EFFECT>(choice)); },
                    [&] { return control->SetJpegQuality(static_cast<JPEG_QUALITY_LEVEL>(choice % 3)); },
                    [&] { return control->SetFeature(FID_VIDEO_STABLIZATION, seldom); },
                    [&] { return exposure->SetExposureMode(ExposureMode{choice % 4}); },
                    [&] { return exposure->SetMeteringMode(MeteringMode{choice % 3}); },
                    [&] { return exposure->SetEvCompensation(static_cast<float>(random.uniform(-2, 2))); },
                    [&] { return exposure->SetAeLock(seldom); },
                    [&] { return whiteBalance->SetAwbMode(AwbMode{choice}); },
                    [&] { return whiteBalance->SetAwbLock(seldom); },
                    [&] { return focus->SetFocusMode(FocusMode{choice}); },
                    [&] { return focus->SetFocusLock(seldom); },
                    [&] { return focus->CancelFocus(0); },
                    [&] { return flash->SetFlashMode(FlashMode{choice % 3}); },
                    [&] { return flash->SetTorch(seldom); },
                    [&] { return tuning->GetMakernote(&makernote); },
                });
    call();
}

// ---- What needs the stream

void BusyCamera::takeTurn(Random& random)
{
    // Held for the whole turn, so that another filming thread cannot restart the stream between
    // this one's region, frames and still.
    const std::lock_guard turn(stream_);
    if (random.chance(0.05)) {
        const auto held = rig.driver().lock();
        // Drawing the exponent spreads the light evenly over stops, from 8 to 8192 lux, where a
        // plain draw would seldom be dark.
        rig.camera().light = {.lux = std::exp2(random.uniform(3, 13)), .kelvin = random.uniform(2800, 7000)};
    }
    if (random.chance(0.1)) {
        start(oneOf(random, {StreamMode::Preview, StreamMode::Preview, StreamMode::Video, StreamMode::Continuous,
                             StreamMode::PreviewWithStills}));
    }
    // A region would be ignored during another thread's still.
    if (random.chance(0.1)) {
        // Left ends at 60 and right begins at 61, top ends at 40 and bottom begins at 41, so the
        // area is never empty, and it stays within the 128 x 96 preview.
        const RECT area{random.integer(0, 60), random.integer(0, 40), random.integer(61, 128), random.integer(41, 96)};
        ledger.post(Done::Region, region(random.chance(0.4) ? RECT{} : area, upTo(random, 3) * kRegionFocus));
        rig.settle();
    }

    rig.step(random.integer(1, 9));
    if (random.chance(0.03))
        rig.picture();
    // One turn in twenty takes a still and one in ten of those is HDR, so an HDR still comes about
    // once in 200 turns.
    if (random.chance(0.05))
        takeStill(random.chance(0.1));
}

} // namespace sim

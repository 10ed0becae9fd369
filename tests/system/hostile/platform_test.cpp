// A platform that runs short of threads or memory refuses a wait for an event, or a timer, now and then. Each such
// call within some piece of work is refused in turn: the camera must lose nothing, and work again on its own.
#include "tests/system/hostile/support.h"

#include "plugin/controller/interfaces.h"

namespace sim {
namespace {

using namespace std::chrono_literals;
using namespace request;
using Call = SteppedTime::Call;

struct Work {
    const char* name;
    /// The kinds of call that it makes. It must make each, and no other.
    std::vector<Call> calls;
    std::function<void(CameraRig&)> prepare;
    std::function<void(CameraRig&)> run;         ///< may throw
    std::function<void(CameraRig&)> expectEnded; ///< the requests of the work were completed, once each
    std::function<void(CameraRig&)> recover;     ///< what the application has to do afterwards
};

int callsOf(const Work& work, CameraRig& rig, Call call)
{
    work.prepare(rig);
    rig.time().refuse(call, 0);
    work.run(rig);
    return rig.time().calls(call);
}

void survive(const Work& work, CameraRig& rig, Call call, int nth)
{
    work.prepare(rig);
    rig.time().refuse(call, nth);
    try {
        work.run(rig);
    } catch (const std::runtime_error&) {
        // An error is a fair answer, as long as nothing is lost.
    }
    const bool refused = rig.time().calls(call) >= nth;
    rig.time().refuse(call, 0);
    EXPECT_TRUE(refused) << "the work made fewer calls than before";
    work.expectEnded(rig);
    work.recover(rig);
    // A retry comes within a few frames, without anyone asking.
    EXPECT_TRUE(rig.stepUntil([&] { return rig.time().waitingItems() == 3; }, 5));
    expectResponsive(rig);
}

void refuseEachCall(const Work& work)
{
    CameraRig rig(smallCamera());
    startAfresh(rig);
    for (const Call call : {Call::Wait, Call::Timer}) {
        const char* kind = call == Call::Wait ? "waits" : "timers";
        const int calls = callsOf(work, rig, call);
        work.recover(rig);
        if (std::ranges::count(work.calls, call) == 0) {
            EXPECT_EQ(calls, 0) << work.name << " makes " << kind << " too: refuse them as well";
            continue;
        }
        EXPECT_GT(calls, 0) << work.name << " makes no " << kind;
        std::printf("\n%s, %s:", work.name, kind);
        for (int nth = 1; nth <= calls && !testing::Test::HasFailure(); ++nth) {
            std::printf(" %d", nth);
            std::fflush(stdout);
            SCOPED_TRACE(testing::Message() << (call == Call::Wait ? "wait " : "timer ") << nth);
            survive(work, rig, call, nth);
        }
    }
    std::printf("\n");
    expectCleanEnd(rig);
    EXPECT_EQ(rig.time().pendingItems(), 0u);
}

void nothing(CameraRig&) {}

TEST(HostilePlatform, RefusesAWaitOrATimerAtStartUp)
{
    const auto open = [](CameraRig& rig) {
        rig.open();
        rig.start(smallStream());
        rig.step(3);
    };
    // Nothing asks for a time-out before the stream runs.
    refuseEachCall({.name = "start-up",
                    .calls = {Call::Wait},
                    .prepare = &CameraRig::close,
                    .run = open,
                    .expectEnded = nothing,
                    .recover = [](CameraRig& rig) {
                        // A control that could not start was not kept: opening again starts one anew.
                        if (rig.time().waitingItems() == 0)
                            rig.open();
                        startAfresh(rig);
                    }});
}

TEST(HostilePlatform, RefusesAWaitOrATimerWhileStreaming)
{
    const auto stream = [](CameraRig& rig) {
        rig.send(Notification(notify::kAeTrigger, 1));
        rig.step(5);
    };
    // A frame that asks for nothing sets no timer.
    refuseEachCall({.name = "streaming",
                    .calls = {Call::Wait},
                    .prepare = [](CameraRig& rig) { rig.driver().clearLog(); },
                    .run = stream,
                    .expectEnded = nothing,
                    .recover = nothing});
}

// A flash still after a focus run.
TEST(HostilePlatform, RefusesAWaitOrATimerDuringAStill)
{
    int stills = 0;
    const auto prepare = [](CameraRig& rig) {
        rig.wait(30s);
        rig.driver().clearLog();
        rig.send(extended(kFlash, kFlashOn | kSingleFlash));
    };
    const auto shoot = [&](CameraRig& rig) {
        rig.send(extended(kFocus, kFocusOnce));
        rig.step(3);
        ++stills;
        rig.takeStill();
    };
    const auto expectEnded = [&](CameraRig& rig) {
        // The trigger is completed even when the still could not be taken.
        EXPECT_EQ(rig.driver().queues.triggersCompleted(), stills);
        rig.wait(5s);
        EXPECT_EQ(rig.driver().completions(Done::Focus), 1);
    };
    refuseEachCall({.name = "still",
                    .calls = {Call::Wait, Call::Timer},
                    .prepare = prepare,
                    .run = shoot,
                    .expectEnded = expectEnded,
                    .recover = startAfresh});
}

// Only the time-out ends these requests, as no frame comes.
TEST(HostilePlatform, RefusesAWaitOrATimerForARequestThatOnlyTimesOut)
{
    const auto ask = [](CameraRig& rig) {
        rig.send(extended(kFocus, kFocusOnce));
        rig.send(extended(kExposure, kAuto));
        rig.send(region({10, 10, 60, 60}, kRegionExposure));
        rig.wait(5s);
    };
    const auto expectEachOnce = [](CameraRig& rig) {
        // A request that waited for a refused wait is handled late, and times out late.
        rig.settle();
        rig.wait(30s);
        for (const Done done : {Done::Focus, Done::Exposure, Done::Region})
            EXPECT_EQ(rig.driver().completions(done), 1) << "kind " << static_cast<int>(done);
    };
    const auto clearLogWhenAllTimedOut = [](CameraRig& rig) {
        rig.wait(30s);
        rig.driver().clearLog();
    };
    refuseEachCall({.name = "time-outs",
                    .calls = {Call::Wait, Call::Timer},
                    .prepare = clearLogWhenAllTimedOut,
                    .run = ask,
                    .expectEnded = expectEachOnce,
                    .recover = [](CameraRig& rig) { rig.send(region({}, 0)); }});
}

/// Lets `span` pass without a frame, and returns the times at which the camera tried to wait again.
std::vector<std::chrono::microseconds> retriesWhileDeaf(CameraRig& rig, std::chrono::microseconds span)
{
    constexpr auto kResolution = 100ms;
    std::vector<std::chrono::microseconds> retries;
    int tried = rig.time().calls(Call::Wait);
    for (auto passed = 0us; passed < span; passed += kResolution) {
        rig.wait(kResolution);
        if (const int now = rig.time().calls(Call::Wait); now > tried) {
            retries.push_back(rig.time().now());
            tried = now;
        }
    }
    return retries;
}

/// The retries come on their own for as long as the camera runs, a steady few seconds apart in the end. Returns that
/// interval.
std::chrono::microseconds expectRetriesGoOn(const std::vector<std::chrono::microseconds>& retries,
                                            std::chrono::microseconds span)
{
    constexpr auto kLongestInterval = 10s;
    constexpr std::size_t kLastOnes = 10;
    if (retries.size() < kLastOnes) {
        ADD_FAILURE() << "only " << retries.size() << " retries in " << span.count() / 1'000'000 << " s";
        return span;
    }
    const auto interval = retries.back() - retries[retries.size() - 2];
    for (std::size_t index = retries.size() - kLastOnes; index + 1 < retries.size(); ++index)
        EXPECT_EQ(retries[index + 1] - retries[index], interval) << "retry " << index;
    EXPECT_LE(interval, kLongestInterval);
    return interval;
}

// A caller is told why nothing would come of what it asks, and a control makes the camera hear its driver again as soon
// as the platform lets it.
TEST(HostilePlatform, FailsTheControlsWhileItCannotHearItsDriver)
{
    CameraRig rig(smallCamera());
    startAfresh(rig);
    rig.step(2);
    auto exposure = query<qv::plugin::IAdvCIAEControl>(rig.control().Get(), qv::plugin::IID_IAdvCIAEControl);
    auto focus = query<qv::plugin::IAdvCIAFControl>(rig.control().Get(), qv::plugin::IID_IAdvCIAFControl);

    // Every wait from the next frame's on is refused for a long while.
    rig.time().refuse(Call::Wait, 1, 1'000'000);
    rig.step(3);
    EXPECT_EQ(exposure->SetExposureMode(qv::plugin::ExposureMode::Auto), SteppedTime::kRefusal);
    EXPECT_EQ(focus->SetFocusMode(qv::plugin::FocusMode::Auto), SteppedTime::kRefusal);
    EXPECT_EQ(focus->StartFocus(nullptr, nullptr), SteppedTime::kRefusal);
    const int refusedSoFar = rig.time().calls(Call::Wait);
    rig.wait(2min);
    EXPECT_GT(rig.time().calls(Call::Wait), refusedSoFar) << "no retry came";
    EXPECT_EQ(exposure->SetExposureMode(qv::plugin::ExposureMode::Auto), SteppedTime::kRefusal);

    rig.time().refuse(Call::Wait, 0);
    EXPECT_EQ(exposure->SetExposureMode(qv::plugin::ExposureMode::Auto), S_OK) << "a control watches again";
    EXPECT_EQ(rig.time().waitingItems(), 3u);
    expectResponsive(rig);
    exposure.Reset();
    focus.Reset();
    expectCleanEnd(rig);
}

// A host that only previews calls no control: minutes after the platform refused every wait, the camera hears its
// driver again on its own, within one retry of the platform's coming back.
TEST(HostilePlatform, HearsItsDriverAgainOnItsOwnHoweverLongItWasRefused)
{
    constexpr auto kRefused = 5min;
    CameraRig rig(smallCamera());
    startAfresh(rig);
    rig.step(2);

    // Each of the three events comes once, and cannot be waited for again.
    rig.time().refuse(Call::Wait, 1, 1'000'000);
    rig.send(Notification(notify::kAeTrigger, 1));
    rig.send(procAmp(KSPROPERTY_VIDEOPROCAMP_HUE, 0));
    rig.step(3);
    ASSERT_EQ(rig.time().waitingItems(), 0u);
    const auto retries = retriesWhileDeaf(rig, kRefused);
    const auto interval = expectRetriesGoOn(retries, kRefused);
    EXPECT_EQ(rig.time().waitingItems(), 0u);

    rig.time().refuse(Call::Wait, 0);
    rig.wait(interval);
    EXPECT_EQ(rig.time().waitingItems(), 3u);
    expectResponsive(rig);
    expectCleanEnd(rig);
}

// A host that only previews, on a platform that refuses every wait and then the timer of their retry too, so that no
// retry is left to come. The frames that go through the preview pin give the camera its chance: the first after the
// platform's coming back hears the driver again.
TEST(HostilePlatform, HearsItsDriverAgainAtTheNextFrameWhenItsRetryWasRefusedToo)
{
    CameraRig rig(smallCamera());
    startAfresh(rig);
    const auto preview = [&](int frames) {
        for (int frame = 0; frame < frames; ++frame) {
            rig.step();
            rig.picture();
        }
    };
    // Any timer of the camera's own has expired by then.
    const auto retries = [&] { return rig.time().pendingItems() - rig.time().waitingItems(); };
    preview(2);
    rig.wait(30s);
    ASSERT_EQ(retries(), 0u);

    // While a retry is on its way, the frames leave the waits to it.
    rig.time().refuse(Call::Wait, 1, 1'000'000);
    rig.step();
    ASSERT_EQ(retries(), 1u);
    const int tried = rig.time().calls(Call::Wait);
    for (int frame = 0; frame < 3; ++frame)
        rig.picture();
    EXPECT_EQ(rig.time().calls(Call::Wait), tried) << "a frame tried the waits while a retry was pending";
    rig.time().refuse(Call::Wait, 0);
    rig.wait(1s);
    ASSERT_EQ(rig.time().waitingItems(), 3u);

    rig.time().refuse(Call::Wait, 1, 1'000'000);
    rig.time().refuse(Call::Timer, 1, 1'000'000);
    rig.send(Notification(notify::kAeTrigger, 1));
    rig.send(procAmp(KSPROPERTY_VIDEOPROCAMP_HUE, 0));
    preview(3);
    ASSERT_EQ(rig.time().waitingItems(), 0u);
    ASSERT_EQ(retries(), 0u);
    rig.wait(1min);

    rig.time().refuse(Call::Wait, 0);
    rig.time().refuse(Call::Timer, 0);
    rig.wait(10min);
    ASSERT_EQ(rig.time().waitingItems(), 0u) << "something else woke it";
    preview(1);
    EXPECT_EQ(rig.time().waitingItems(), 3u);
    EXPECT_EQ(retries(), 0u);
    expectResponsive(rig);
    expectCleanEnd(rig);
}

// The same platform under the Kernel Streaming proxy, where no frame passes through the plug-in: the camera stays deaf
// after the platform has come back, frames or not, until an application sets one of its controls.
TEST(HostilePlatform, UnderTheKsProxyHearsItsDriverAgainAtTheNextControlWhenItsRetryWasRefusedToo)
{
    RigSetup setup = smallCamera();
    setup.open = false;
    CameraRig rig(setup);
    auto proxy = make<KsProxy>(&rig.driver());
    ASSERT_EQ(proxy->aggregate(rig.library().classObject(CLSID_KSPlugin).Get()), S_OK);
    startAfresh(rig);
    rig.step(2);
    rig.wait(30s);
    const auto retries = [&] { return rig.time().pendingItems() - rig.time().waitingItems(); };
    ASSERT_EQ(retries(), 0u);

    rig.time().refuse(Call::Wait, 1, 1'000'000);
    rig.time().refuse(Call::Timer, 1, 1'000'000);
    rig.send(Notification(notify::kAeTrigger, 1));
    rig.send(procAmp(KSPROPERTY_VIDEOPROCAMP_HUE, 0));
    rig.step(3);
    ASSERT_EQ(rig.time().waitingItems(), 0u);
    ASSERT_EQ(retries(), 0u);

    rig.time().refuse(Call::Wait, 0);
    rig.time().refuse(Call::Timer, 0);
    rig.wait(10min);
    rig.step(30);
    ASSERT_EQ(rig.time().waitingItems(), 0u) << "something else woke it";
    auto exposure = query<qv::plugin::IAdvCIAEControl>(proxy->identity(), qv::plugin::IID_IAdvCIAEControl);
    EXPECT_EQ(exposure->SetExposureMode(qv::plugin::ExposureMode::Auto), S_OK);
    EXPECT_EQ(rig.time().waitingItems(), 3u);
    expectResponsive(rig);
    exposure.Reset();
    proxy.Reset();
    expectCleanEnd(rig);
}

} // namespace
} // namespace sim

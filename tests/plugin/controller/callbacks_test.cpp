// The callbacks on a stepped clock that has taken this program's own imports, so that the platform can refuse a call.
#include "plugin/controller/callbacks.h"

#include "plugin/platform/handles.h"
#include "plugin/platform/trace.h"
#include "sim/windows/stepped_time.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace qv::plugin {
namespace {

using namespace std::chrono_literals;
using Call = sim::SteppedTime::Call;

/// The failure lines, and the progress lines about waits.
struct Traces {
    std::vector<std::string> failures;
    std::vector<std::string> progress;
    TraceListener listener{[this](TraceArea area, std::string_view line) {
        if (area == TraceArea::Failure)
            failures.emplace_back(line);
        else if (area == TraceArea::Progress)
            progress.emplace_back(line);
    }};
};

/// Three driver events, each watched by a handler that counts its runs.
struct WatchedEvents {
    explicit WatchedEvents(bool signalled)
    {
        for (std::size_t index = 0; index < events.size(); ++index) {
            events[index].reset(CreateEventW(nullptr, TRUE, signalled ? TRUE : FALSE, nullptr));
            handles[index] = events[index].get();
            watches[index] = {handles[index], [this, index] { ++handled[index]; }};
        }
    }
    WatchedEvents(const WatchedEvents&) = delete;
    WatchedEvents& operator=(const WatchedEvents&) = delete;

    std::array<UniqueHandle, 3> events;
    std::array<HANDLE, 3> handles{};
    std::array<int, 3> handled{};
    C3AWorkQueueAsyncCallback::Watches watches;
};

TEST(EventCallback, WaitsAgainForAnEventWhoseWaitWasRefusedAndTracesTheLossOnce)
{
    const auto time = sim::SteppedTime::takeOver(GetModuleHandleW(nullptr));
    WatchedEvents watched(false);
    const auto& events = watched.events;
    const auto& handled = watched.handled;
    const auto& watches = watched.watches;
    const auto callback = makeComObject<C3AWorkQueueAsyncCallback>(MFASYNC_CALLBACK_QUEUE_MULTITHREADED, 0, watches);
    ASSERT_EQ(callback->Start(), S_OK);
    Traces traces;
    const auto fire = [&](std::size_t index) {
        SetEvent(events[index].get());
        time->runSignalled(std::span(&watches[index].event, 1));
    };

    // The second event's wait is refused three times: when it is armed again, when a control asks, and at the first
    // retry.
    time->refuse(Call::Wait, 1, 3);
    fire(1);
    EXPECT_EQ(handled[1], 1);
    EXPECT_EQ(time->waitingItems(), 2u);
    EXPECT_EQ(callback->watchAgain(), sim::SteppedTime::kRefusal) << "a control hears why";
    fire(1);
    EXPECT_EQ(handled[1], 1) << "nothing waits for it";
    time->advanceTo(time->now() + C3AWorkQueueAsyncCallback::kFirstRetry * 3);
    EXPECT_EQ(time->waitingItems(), 3u) << "the second retry waits for it";
    ASSERT_EQ(traces.failures.size(), 1u);
    EXPECT_NE(traces.failures[0].find("0x8007000E"), std::string::npos) << traces.failures[0];
    ASSERT_EQ(traces.progress.size(), 1u);
    EXPECT_NE(traces.progress[0].find("watched again"), std::string::npos);
    EXPECT_EQ(callback->watchAgain(), S_OK);

    // It was signalled while nobody waited, and its handler runs now.
    time->runSignalled(std::span(&watches[1].event, 1));
    EXPECT_EQ(handled[1], 2);
    // Another event's handler arms the refused wait too.
    time->refuse(Call::Wait, 1);
    fire(2);
    fire(0);
    EXPECT_EQ(time->waitingItems(), 3u);
    EXPECT_EQ(handled, (std::array{1, 2, 1}));

    callback->Stop();
    EXPECT_EQ(time->pendingItems(), 0u) << "the retries are cancelled with the waits";
}

int linesNaming(const std::vector<std::string>& lines, std::size_t event)
{
    const std::string name = "driver event " + std::to_string(event);
    return std::ranges::count_if(lines, [&](const std::string& line) { return line.find(name) != std::string::npos; });
}

// The platform refuses every wait for minutes. With nobody asking, the camera hears its driver again within one retry
// of the platform's coming back.
TEST(EventCallback, RetriesARefusedWaitForAsLongAsItRuns)
{
    using Callback = C3AWorkQueueAsyncCallback;
    const auto time = sim::SteppedTime::takeOver(GetModuleHandleW(nullptr));
    WatchedEvents watched(true);
    const auto callback = makeComObject<Callback>(MFASYNC_CALLBACK_QUEUE_MULTITHREADED, 0, watched.watches);
    ASSERT_EQ(callback->Start(), S_OK);
    Traces traces;

    time->refuse(Call::Wait, 1, 1'000'000);
    time->runSignalled(watched.handles);
    EXPECT_EQ(time->waitingItems(), 0u);
    time->advanceTo(time->now() + 4min);
    const int triedBefore = time->calls(Call::Wait);
    time->advanceTo(time->now() + 1min);
    // Each retry tries the three waits, kLongestRetry apart by now.
    const int retriesInTheLastMinute = (time->calls(Call::Wait) - triedBefore) / 3;
    EXPECT_GE(retriesInTheLastMinute, 1min / Callback::kLongestRetry);
    EXPECT_LE(retriesInTheLastMinute, 1min / Callback::kLongestRetry + 1);

    time->refuse(Call::Wait, 0);
    time->advanceTo(time->now() + Callback::kLongestRetry);
    EXPECT_EQ(time->waitingItems(), 3u);
    for (std::size_t event = 0; event < watched.events.size(); ++event) {
        EXPECT_EQ(linesNaming(traces.failures, event), 1) << "lost, event " << event;
        EXPECT_EQ(linesNaming(traces.progress, event), 1) << "watched again, event " << event;
    }
    EXPECT_EQ(traces.failures.size() + traces.progress.size(), 6u);

    for (const UniqueHandle& event : watched.events)
        SetEvent(event.get());
    time->runSignalled(watched.handles);
    EXPECT_EQ(watched.handled, (std::array{2, 2, 2}));
    callback->Stop();
    EXPECT_EQ(time->pendingItems(), 0u);
}

// A handler that stops the callback on its own thread, with or without the other waits refused: nothing is armed
// again, not after the handler, not by a retry that fires after its cancel, nor by a control.
TEST(EventCallback, ArmsNothingAgainOnceAHandlerHasStoppedIt)
{
    for (const bool othersRefused : {false, true}) {
        SCOPED_TRACE(othersRefused ? "the others refused" : "nothing refused");
        const auto time = sim::SteppedTime::takeOver(GetModuleHandleW(nullptr));
        time->letCancelledTimersFire();
        WatchedEvents watched(false);
        ComPtr<C3AWorkQueueAsyncCallback> callback;
        watched.watches[1].handler = [&] { callback->Stop(); };
        callback = makeComObject<C3AWorkQueueAsyncCallback>(MFASYNC_CALLBACK_QUEUE_MULTITHREADED, 0, watched.watches);
        ASSERT_EQ(callback->Start(), S_OK);
        const auto fire = [&](std::size_t index) {
            SetEvent(watched.events[index].get());
            time->runSignalled(std::span(&watched.handles[index], 1));
        };
        if (othersRefused) {
            time->refuse(Call::Wait, 1, 1'000'000);
            fire(0);
            ASSERT_EQ(time->waitingItems(), 2u);
        }

        fire(1);
        EXPECT_EQ(time->waitingItems(), 0u);
        const int callsAfterStop = time->calls(Call::Wait);
        time->advanceTo(time->now() + 1min);
        EXPECT_EQ(time->calls(Call::Wait), callsAfterStop) << "a retry came";
        time->refuse(Call::Wait, 0);
        EXPECT_EQ(callback->watchAgain(), S_OK);
        EXPECT_EQ(time->pendingItems(), 0u);
        EXPECT_EQ(watched.handled, (std::array{othersRefused ? 1 : 0, 0, 0}));
    }
}

// A handler that starts the callback anew on its own thread leaves each event with one wait, not the one that it
// handled with two.
TEST(EventCallback, LeavesEachEventWatchedOnceAfterAHandlerStartedItAnew)
{
    const auto time = sim::SteppedTime::takeOver(GetModuleHandleW(nullptr));
    WatchedEvents watched(false);
    ComPtr<C3AWorkQueueAsyncCallback> callback;
    watched.watches[1].handler = [&] {
        callback->Stop();
        EXPECT_EQ(callback->Start(), S_OK);
    };
    callback = makeComObject<C3AWorkQueueAsyncCallback>(MFASYNC_CALLBACK_QUEUE_MULTITHREADED, 0, watched.watches);
    ASSERT_EQ(callback->Start(), S_OK);
    for (int firing = 0; firing < 2; ++firing) {
        SetEvent(watched.events[1].get());
        time->runSignalled(std::span(&watched.handles[1], 1));
        EXPECT_EQ(time->waitingItems(), 3u) << "firing " << firing;
    }
    callback->Stop();
    EXPECT_EQ(time->waitingItems(), 0u);
}

// The platform refuses every wait and then the retry's own timer, so that nothing would come on its own. Each frame's
// chance watches the events again, and schedules their retry anew, but only while nothing else would.
TEST(EventCallback, AFrameWatchesAgainWhenTheRetryWasRefusedToo)
{
    const auto time = sim::SteppedTime::takeOver(GetModuleHandleW(nullptr));
    WatchedEvents watched(true);
    const auto callback =
        makeComObject<C3AWorkQueueAsyncCallback>(MFASYNC_CALLBACK_QUEUE_MULTITHREADED, 0, watched.watches);
    ASSERT_EQ(callback->Start(), S_OK);
    Traces traces;
    const auto retryTraces = [&] {
        return std::ranges::count_if(traces.failures,
                                     [](const std::string& line) { return line.find("retry") != std::string::npos; });
    };
    const auto retries = [&] { return time->pendingItems() - time->waitingItems(); };
    const auto expectNoCallAtAFrame = [&](const char* when) {
        const int waits = time->calls(Call::Wait);
        const int timers = time->calls(Call::Timer);
        callback->watchIfStranded();
        EXPECT_EQ(time->calls(Call::Wait), waits) << when;
        EXPECT_EQ(time->calls(Call::Timer), timers) << when;
    };
    expectNoCallAtAFrame("nothing refused");

    time->refuse(Call::Wait, 1, 1'000'000);
    time->refuse(Call::Timer, 1, 1'000'000);
    time->runSignalled(watched.handles);
    ASSERT_EQ(time->waitingItems(), 0u);
    ASSERT_EQ(retries(), 0u) << "every retry was refused";
    const int waitsTried = time->calls(Call::Wait);
    time->advanceTo(time->now() + 1h);
    EXPECT_EQ(time->calls(Call::Wait), waitsTried) << "nothing comes on its own";

    // The first frame finds the timer refused once more; the second schedules the retry, which goes on on its own.
    time->refuse(Call::Timer, 1, 1);
    callback->watchIfStranded();
    EXPECT_EQ(time->calls(Call::Wait), waitsTried + 3);
    EXPECT_EQ(time->calls(Call::Timer), 1);
    EXPECT_EQ(retries(), 0u);
    callback->watchIfStranded();
    EXPECT_EQ(time->calls(Call::Timer), 2);
    EXPECT_EQ(retries(), 1u);
    expectNoCallAtAFrame("a retry is pending");
    EXPECT_EQ(retryTraces(), 1) << "traced once for each loss";
    time->advanceTo(time->now() + 1min);
    EXPECT_EQ(retries(), 1u);

    // Lost again, while the platform comes back: the next frame hears the driver again.
    time->refuse(Call::Timer, 1, 1);
    time->advanceTo(time->now() + C3AWorkQueueAsyncCallback::kLongestRetry);
    ASSERT_EQ(retries(), 0u);
    time->refuse(Call::Wait, 0);
    time->advanceTo(time->now() + 1h);
    EXPECT_EQ(time->waitingItems(), 0u);
    callback->watchIfStranded();
    EXPECT_EQ(time->waitingItems(), 3u);
    EXPECT_EQ(retries(), 0u) << "no retry when all are watched";
    expectNoCallAtAFrame("all watched");
    EXPECT_EQ(retryTraces(), 2);
    EXPECT_EQ(traces.progress.size(), 3u) << "each event watched again";

    for (const UniqueHandle& event : watched.events)
        SetEvent(event.get());
    time->runSignalled(watched.handles);
    EXPECT_EQ(watched.handled, (std::array{2, 2, 2}));

    // A frame after Stop arms nothing, even when the callback stopped stranded.
    time->refuse(Call::Wait, 1, 1'000'000);
    time->refuse(Call::Timer, 1, 1'000'000);
    for (const UniqueHandle& event : watched.events)
        SetEvent(event.get());
    time->runSignalled(watched.handles);
    ASSERT_EQ(time->waitingItems() + time->pendingItems(), 0u);
    EXPECT_EQ(retryTraces(), 3) << "a loss after the recovery is traced anew";
    callback->Stop();
    expectNoCallAtAFrame("stopped");
}

TEST(TimerCallback, ARefusedTimerExpiresAtTheNextChanceAndOnlyOnce)
{
    const auto time = sim::SteppedTime::takeOver(GetModuleHandleW(nullptr));
    CriticalSection lock;
    std::vector<Timer> expired;
    const auto timers = makeComObject<CTimerAsyncCallback>(lock, [&](Timer timer) { expired.push_back(timer); });
    Traces traces;

    const ScopedLock held(lock);
    time->refuse(Call::Timer, 1);
    timers->schedule(Timer::Exposure, 1000ms);
    timers->schedule(Timer::Region, 5000ms);
    EXPECT_TRUE(expired.empty()) << "not in the middle of the work that scheduled it";
    ASSERT_EQ(traces.failures.size(), 1u);
    EXPECT_NE(traces.failures[0].find("0x8007000E"), std::string::npos) << traces.failures[0];
    timers->expireRefused();
    timers->expireRefused();
    EXPECT_EQ(expired, std::vector{Timer::Exposure});

    // A refused timer that is cancelled, or scheduled anew, does not expire for its refusal.
    time->refuse(Call::Timer, 1);
    timers->schedule(Timer::Focus, 4000ms);
    timers->cancel(Timer::Focus);
    time->refuse(Call::Timer, 1);
    timers->schedule(Timer::Exposure, 1000ms);
    timers->schedule(Timer::Exposure, 1000ms);
    timers->expireRefused();
    EXPECT_EQ(expired, std::vector{Timer::Exposure});
    time->advanceTo(time->now() + 5s);
    EXPECT_EQ(expired, (std::vector{Timer::Exposure, Timer::Exposure, Timer::Region}));
    timers->Stop();
}

} // namespace
} // namespace qv::plugin

// Time-outs, and the end of a camera's life while one of its handlers is inside the driver.
#include "tests/system/loop/support.h"

#include "plugin/controller/interfaces.h"

#include <future>

namespace sim {
namespace {

using namespace std::chrono_literals;
using namespace request;

// The second pass sends the request three times, half a time-out apart. A focus request of 4 s is
// thus sent at 0, 2 and 4 s and must end at 8 s. A deadline kept from the first sending would
// complete it at 4 s and spoil the count of 0.
TEST(TimeOuts, EndARequestOnceCountingFromItsLastRepeat)
{
    const struct {
        Record request;
        Done done;
        std::chrono::milliseconds timeout;
    } cases[] = {
        {extended(kExposure, kAuto), Done::Exposure, 1s},
        {extended(kFocus, kFocusOnce), Done::Focus, 4s},
        {extended(kFocus, kFocusContinuously), Done::Focus, 4s},
        {region({10, 10, 100, 100}, kRegionExposure), Done::Region, 5s},
        {region({10, 10, 100, 100}, kRegionFocus), Done::Region, 5s},
    };
    for (const auto& timed : cases) {
        SCOPED_TRACE(&timed - cases);
        CameraRig rig;
        CameraDriver& driver = rig.driver();
        rig.time().letCancelledTimersFire();
        rig.start();
        // Both passes share one rig, so the second also shows that a request which has timed out
        // leaves the next one its full time.
        for (const int repeats : {0, 2}) {
            driver.clearLog();
            rig.send(timed.request);
            for (int repeat = 0; repeat < repeats; ++repeat) {
                rig.wait(timed.timeout / 2);
                rig.send(timed.request);
            }
            rig.wait(timed.timeout - 1ms);
            EXPECT_EQ(driver.completions(timed.done), 0);
            rig.wait(1ms);
            EXPECT_EQ(driver.completions(timed.done), 1);
        }

        // Neither convergence nor another timer reports on it again.
        rig.step(40);
        // This is well past the longest time-out in the table, 5 s, so a timer left over from
        // either pass would have come due.
        rig.wait(30s);
        EXPECT_EQ(driver.completions(timed.done), 1);
        if (timed.done == Done::Region) {
            EXPECT_EQ(driver.completions(Done::Focus), 0) << "no one asked for focus";
        }
        expectCleanEnd(rig);
    }
}

TEST(TimeOuts, ARegionsFocusRunThatEndedUnfinishedLeavesTheNextRequestARunOfItsOwn)
{
    for (const bool cancelled : {false, true}) {
        SCOPED_TRACE(cancelled ? "cancelled" : "timed out");
        CameraRig rig;
        CameraDriver& driver = rig.driver();
        rig.start();
        rig.step(5);
        rig.send(region({10, 10, 100, 100}, kRegionFocus));
        if (cancelled) {
            rig.step();
            const auto focus = query<qv::plugin::IAdvCIAFControl>(rig.control().Get(), qv::plugin::IID_IAdvCIAFControl);
            ASSERT_EQ(focus->CancelFocus(0), S_OK);
        }
        // The wait covers both endings: 5 s is the region's whole time-out, and a cancelled run
        // may have brought its completion earlier. Either way there must be exactly one.
        rig.wait(5s);
        ASSERT_EQ(driver.completions(Done::Region), 1);
        // The run is over: the exposure follows the light again.
        rig.camera().light.lux *= 2;
        driver.clearLog();
        rig.step(2);
        EXPECT_GT(driver.calls(Op::SetExposure).size(), 0u);
        // A region lasts for one still.
        rig.start({.mode = StreamMode::Still});
        rig.start();
        rig.step(5);

        // A focus run holds the exposure until it ends.
        rig.send(extended(kFocus, kFocusOnce));
        rig.camera().light.lux *= 4;
        driver.clearLog();
        // Stepping stops once the completion is there, so the zero below covers the run alone.
        // Four times the light gives the exposure a reason to move, and the five frames after that
        // show it moving.
        ASSERT_TRUE(rig.stepUntil([&] { return driver.completions(Done::Focus) > 0; }, 100));
        EXPECT_EQ(driver.calls(Op::SetExposure).size(), 0u);
        rig.step(5);
        EXPECT_GT(driver.calls(Op::SetExposure).size(), 0u);
        EXPECT_EQ(driver.completions(Done::Focus), 1);
        expectCleanEnd(rig);
    }
}

/// `provoke` makes a handler call `blocked`.
void releaseWhileBlocked(CameraRig& rig, Op blocked, const std::function<void()>& provoke)
{
    SCOPED_TRACE(nameOf(blocked));
    CameraDriver& driver = rig.driver();
    const auto gate = driver.blockAt(blocked);
    auto handler = std::async(std::launch::async, provoke);
    // Without this wait the release could finish before the handler had reached the driver, and
    // nothing would be tested.
    gate->awaitCaller();

    auto release = std::async(std::launch::async, [&] {
        rig.close();
        return driver.calls().size();
    });
    EXPECT_EQ(release.wait_for(200ms), std::future_status::timeout) << "the release must wait for the handler";
    gate->open();
    // The count was taken on the releasing thread right after the close, so a driver call caused
    // by the request, the frame or the 30 s below would show as a difference.
    const std::size_t callsAtRelease = release.get();
    handler.get();

    rig.send(extended(kExposure, kAuto));
    rig.step();
    rig.wait(30s);
    EXPECT_EQ(driver.calls().size(), callsAtRelease);
    driver.hdr.endCapture();
    expectCleanEnd(rig);
    EXPECT_EQ(rig.time().pendingItems(), 0u);
    EXPECT_TRUE(rig.library().canUnload());
}

TEST(Release, WaitsForAFaceRequest)
{
    CameraRig rig;
    rig.start();
    releaseWhileBlocked(rig, Op::NextRequest, [&] { rig.send(faces(1)); });
}

TEST(Release, WaitsForATimersCompletionAndIgnoresLateTimers)
{
    CameraRig rig;
    rig.time().letCancelledTimersFire();
    rig.start();
    rig.send(extended(kExposure, kAuto));
    rig.send(extended(kFocus, kFocusOnce));
    // One second is the exposure's time-out but a quarter of the focus's, so it is the exposure's
    // completion that meets the gate. The helper later lets 30 s pass, and the focus must stay
    // uncompleted through them.
    releaseWhileBlocked(rig, Op::Complete, [&] { rig.wait(1s); });
    EXPECT_EQ(rig.driver().completions(Done::Exposure), 1);
    EXPECT_EQ(rig.driver().completions(Done::Focus), 0);
}

TEST(Release, WaitsForAnHdrRun)
{
    CameraRig rig({.still = {128, 96}});
    rig.send(value(set::kHdr, 1));
    rig.start({.mode = StreamMode::Still, .hdr = true});
    rig.send(Notification(notify::kCapture, 1));
    releaseWhileBlocked(rig, Op::RunProgram, [&] { rig.send(Notification(notify::kHdrTrigger)); });
    EXPECT_EQ(rig.driver().calls(Op::HdrEnd).size(), 1u);
}

} // namespace
} // namespace sim

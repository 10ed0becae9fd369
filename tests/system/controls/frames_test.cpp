// Controls that take effect over the frames that follow.
#include "tests/system/controls/client.h"

#include <gtest/gtest.h>

#include <future>

namespace qv::test {
namespace {

using sim::CameraRig;

// Passes the status of a finished focus run to the test through a promise, so the test can wait
// for it even if the call comes on another thread. A promise takes one value only: a second Invoke
// would throw.
class FocusCallback : public sim::Unknown<IMFAsyncCallback> {
public:
    STDMETHODIMP GetParameters(DWORD*, DWORD*) override { return E_NOTIMPL; }
    STDMETHODIMP Invoke(IMFAsyncResult* result) override
    {
        verdict.set_value(result->GetStatus());
        return S_OK;
    }

    std::promise<HRESULT> verdict;
};

// Starts three focus runs. The first is cancelled, the second is replaced by the third, and only
// the third may report. A reference count of 1 means that just the test still holds the callback,
// so the plug-in has let go of it.
TEST(OverFrames, AFocusRunTellsItsLastCallerOnly)
{
    CameraRig rig(smallCamera());
    rig.start();
    rig.step(10);
    const auto startFocus = [&] {
        const auto callback = sim::make<FocusCallback>();
        EXPECT_EQ(invoke(rig, Af::StartFocus, static_cast<IMFAsyncCallback*>(callback.Get()), nullptr), S_OK);
        return callback;
    };

    const auto cancelled = startFocus();
    EXPECT_EQ(invoke(rig, Af::CancelFocus, 0), S_OK);
    EXPECT_EQ(cancelled->references(), 1u);
    const auto replaced = startFocus();
    const auto last = startFocus();
    EXPECT_EQ(replaced->references(), 1u);

    rig.step(60);
    // The verdict need not have arrived when the steps end, so the wait has a time limit instead
    // of expecting it at once.
    auto verdict = last->verdict.get_future();
    ASSERT_EQ(verdict.wait_for(sim::kPatience), std::future_status::ready);
    EXPECT_EQ(verdict.get(), S_OK);
    EXPECT_NEAR(rig.camera().lens.position, sim::module::focusPosition(1000), 20);
}

TEST(OverFrames, AFocusRunWithoutACallbackTellsNoOne)
{
    CameraRig rig(smallCamera());
    rig.start();
    rig.step(10);
    const auto earlier = sim::make<FocusCallback>();
    EXPECT_EQ(invoke(rig, Af::StartFocus, static_cast<IMFAsyncCallback*>(earlier.Get()), nullptr), S_OK);
    EXPECT_EQ(invoke(rig, Af::StartFocus, nullptr, nullptr), S_OK);
    // A start without a callback replaces the earlier run as well, and with it the earlier
    // callback is released.
    EXPECT_EQ(earlier->references(), 1u);

    rig.step(60);
    EXPECT_NEAR(rig.camera().lens.position, sim::module::focusPosition(1000), 20);
    // A wait of zero seconds only looks whether a verdict is there; after 60 frames there must be
    // none.
    EXPECT_EQ(earlier->verdict.get_future().wait_for(std::chrono::seconds(0)), std::future_status::timeout);
}

TEST(OverFrames, ExposureObeysItsLockAndTheFrameRate)
{
    CameraRig rig(smallCamera());
    // The comma steps the camera first and reads the registers afterwards, so the value is the one
    // written by the end of those frames.
    const auto sensorAfter = [&](int frames) { return rig.step(frames), rig.camera().sensor.written(); };
    rig.start();
    const double settled = sensorAfter(30).totalExposure();

    // With the lock on, a hundredth of the light may move the total exposure by no more than 3
    // percent. Once unlocked, the time rises above 40 ms, which is longer than a frame at 30
    // frames per second.
    invoke(rig, Ae::SetAeLock, 1);
    rig.camera().light.lux /= 100;
    EXPECT_NEAR(sensorAfter(10).totalExposure(), settled, 0.03 * settled);

    invoke(rig, Ae::SetAeLock, 0);
    EXPECT_GT(sensorAfter(40).exposureUs(), 40'000);

    constexpr std::uint32_t kAutoExposurePriority = 19;
    // Without the priority for exposure, the frame rate wins: the time must fit into the frame
    // length of the default registers again.
    rig.send(sim::request::cameraControl(kAutoExposurePriority, 0));
    EXPECT_LE(sensorAfter(10).exposureUs(), sim::SensorRegisters().frameUs());
}

} // namespace
} // namespace qv::test

// Each call that the plug-in makes during some piece of work goes wrong in turn, in every way. The work may fail; the
// process must live, and the camera must work again as soon as the driver does.
#include "sim/windows/heap_watch.h"
#include "tests/system/hostile/support.h"

#include <climits>

namespace sim {
namespace {

using namespace request;

struct Work {
    std::function<void(CameraRig&)> prepare; ///< with a sound driver
    std::function<void(CameraRig&)> run;     ///< may throw
    std::function<void(CameraRig&)> recover; ///< what the application has to do afterwards
    /// The short form leaves the calls before this one in the list of operations to the tests of cheaper work.
    Op firstOfInterest = Op::Unknown;
};

/// The nth call of its kind within the work.
struct Target {
    Op op;
    int nth;
    bool answers; ///< it returns data, which can be spoilt
};

enum class Mischief { Fail, Short, Oversized, Noise, AbsurdWords };

std::vector<Target> callsOf(const Work& work, CameraRig& rig)
{
    CameraDriver& driver = rig.driver();
    work.prepare(rig);
    driver.clearLog();
    std::vector<bool> answers;
    driver.inject({.kind = Fault::Tamper, .times = INT_MAX, .tamper = [&](Exchange& call, HRESULT&) {
                       answers.push_back(call.returned > 0);
                   }});
    work.run(rig);
    driver.heal();

    std::vector<Target> targets;
    std::map<Op, int> counts;
    for (const Call& call : driver.calls())
        targets.push_back({call.op, ++counts[call.op], answers.at(targets.size())});

    if (seedsAskedFor() == 0) {
        // The first and the last of each kind, and the notifications that set the work going.
        std::erase_if(targets, [&](const Target& target) {
            const bool bringsNotification = target.op == Op::NextNotification && target.answers && target.nth < 8;
            const bool isAtAnEnd = target.nth == 1 || target.nth == counts[target.op];
            return target.op < work.firstOfInterest || !(isAtAnEnd || bringsNotification);
        });
    }
    return targets;
}

/// Nobody can tell a wrong address from a right one when it happens to be mapped, so it gets one that never is.
void keepAddressHarmless(Op op, Exchange& call, const ByteVector& sound)
{
    constexpr std::size_t kAddressOffset = 4;
    const bool hasAddress = (op == Op::AllocateBuffer || op == Op::HdrObtainOutput) && call.returned > kAddressOffset;
    if (hasAddress && valueAt(call.data, kAddressOffset) != valueAt(sound, kAddressOffset))
        call.data[kAddressOffset + 2] = call.data[kAddressOffset + 3] = 0;
}

Fault faultFor(Mischief mischief, const Target& target, Random& random)
{
    const auto tamper = [mischief, op = target.op, &random](Exchange& call, HRESULT& result) {
        const ByteVector sound(call.data.begin(), call.data.end());
        const auto answer = call.data.first(std::min<std::size_t>(call.returned, call.data.size()));
        if (mischief == Mischief::Noise)
            std::ranges::generate(answer, [&] { return static_cast<std::uint8_t>(random.bits()); });
        else
            spoilSomeWords(answer, random);
        if (result == kMoreData)
            call.returned = absurdWord(random);
        keepAddressHarmless(op, call, sound);
    };
    constexpr std::array kKinds{Fault::Fail, Fault::Short, Fault::Oversized, Fault::Tamper, Fault::Tamper};
    return {.kind = kKinds[static_cast<int>(mischief)], .only = target.op, .nth = target.nth, .tamper = tamper};
}

void survive(const Work& work, CameraRig& rig, const Fault& fault)
{
    work.prepare(rig);
    rig.driver().inject(fault);
    try {
        work.run(rig);
    } catch (const std::runtime_error&) {
        // An error is a fair answer to a driver like this.
    }
    rig.driver().heal();
    work.recover(rig);
    expectResponsive(rig);
}

void tryEachCall(const Work& work, CameraRig& rig, const std::vector<Target>& targets, Mischief mischief, int seed)
{
    Random random(seed);
    std::printf("\nMischief %d, seed %d:", static_cast<int>(mischief), seed);
    for (const Target& target : targets) {
        if (testing::Test::HasFailure() || (mischief != Mischief::Fail && !target.answers))
            continue;
        // Printed at once, because a crash would leave no other word of it.
        std::printf(" %s#%d", nameOf(target.op), target.nth);
        std::fflush(stdout);
        survive(work, rig, faultFor(mischief, target, random));
    }
}

/// One camera goes through all the trials, so that whatever they leave behind adds up.
void tryEveryMischief(const Work& work)
{
    CameraRig rig(smallCamera());
    startAfresh(rig);
    const std::vector<Target> targets = callsOf(work, rig);
    ASSERT_FALSE(targets.empty());
    // The first exception in the DLL, which a failing HDR pipe throws, makes the C++ run-time allocate for good.
    work.recover(rig);
    survive(work, rig, {.only = Op::RunProgram});
    rig.close();
    const HeapWatch heap(rig.library().module());
    rig.open();
    startAfresh(rig);

    tryEachCall(work, rig, targets, Mischief::Fail, 0);
    tryEachCall(work, rig, targets, Mischief::Oversized, 0);
    // From here on the driver lies about its handles, and cannot expect to get the right ones back.
    expectCleanEnd(rig);
    EXPECT_EQ(heap.live().blocks, 0) << heap.live().bytes << " bytes were lost on the way out of a failure";
    rig.open();
    startAfresh(rig);

    tryEachCall(work, rig, targets, Mischief::Short, 0);
    for (int seed = 1; seed <= std::max(seedsAskedFor(), 1) && !testing::Test::HasFailure(); ++seed) {
        tryEachCall(work, rig, targets, Mischief::Noise, seed);
        tryEachCall(work, rig, targets, Mischief::AbsurdWords, seed);
        startAfresh(rig);
        expectSettles(rig);
    }
    work.prepare(rig);
    work.run(rig);
}

void nothing(CameraRig&) {}

TEST(HostileDriver, AtStartUp)
{
    const auto open = [](CameraRig& rig) {
        rig.open();
        rig.start(smallStream());
        rig.step();
    };
    tryEveryMischief({.prepare = &CameraRig::close, .run = open, .recover = [](CameraRig& rig) {
                          rig.open();
                          startAfresh(rig);
                      }});
}

// The stream goes on: a bad frame must cost no more than that frame.
TEST(HostileDriver, DuringAPreviewFrame)
{
    const auto prepare = [](CameraRig& rig) {
        // With these, the frame has news for the sensor, the lens, the light and the ISP.
        const bool other = rig.camera().lens.position != 300;
        rig.send(extended(kFocus, kManual, other ? 300 : 500));
        rig.send(extended(kExposure, kManual, 200'000));
        rig.send(extended(kTorch, other));
        rig.send(extended(kWhiteBalance, kAuto));
        rig.send(procAmp(KSPROPERTY_VIDEOPROCAMP_HUE, other ? 10 : 0));
    };
    tryEveryMischief({.prepare = prepare, .run = [](CameraRig& rig) { rig.step(); }, .recover = nothing});
}

TEST(HostileDriver, WhenTheGridGrowsInMidStream)
{
    const auto prepare = [](CameraRig& rig) {
        rig.start(smallStream());
        rig.driver().imaging.start({.size = smallCamera().preview, .grid = {module::kGridWidth + 2, 62}});
    };
    tryEveryMischief({.prepare = prepare, .run = [](CameraRig& rig) { rig.step(); }, .recover = startAfresh});
}

TEST(HostileDriver, DuringStabilisedVideo)
{
    const auto film = [](CameraRig& rig) {
        rig.start(smallStream(StreamMode::Video));
        rig.step(2);
    };
    tryEveryMischief({.prepare = [](CameraRig& rig) { rig.send(value(set::kStabilisation, 1)); },
                      .run = film,
                      .recover = startAfresh});
}

TEST(HostileDriver, DuringAFlashStill)
{
    const auto prepare = [](CameraRig& rig) { rig.send(extended(kFlash, kFlashOn | kSingleFlash)); };
    const auto shoot = [](CameraRig& rig) { EXPECT_FALSE(rig.takeStill().jpeg.empty()); };
    tryEveryMischief({.prepare = prepare, .run = shoot, .recover = startAfresh});
}

TEST(HostileDriver, DuringAnHdrCapture)
{
    bool merged = false;
    const auto shoot = [&](CameraRig& rig) {
        const HdrStill still = rig.takeHdrStill();
        EXPECT_FALSE(still.jpeg.empty());
        merged = still.result && still.result->merged;
    };
    tryEveryMischief(
        {.prepare = nothing, .run = shoot, .recover = startAfresh, .firstOfInterest = Op::SetHdrExposures});
    EXPECT_TRUE(merged) << "the last capture had a sound driver";
}

} // namespace
} // namespace sim

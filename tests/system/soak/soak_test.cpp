// Two cameras in one process, three threads on each, on Media Foundation's own queues and timers.
//
// The threads' choices are seeded, but their order is not: whatever is checked here must hold for any order.
#include "sim/windows/heap_watch.h"
#include "tests/system/loop/support.h"
#include "tests/system/soak/busy_camera.h"

#include <tlhelp32.h>

#include <future>

namespace sim {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using Cameras = std::array<BusyCamera, 2>;

constexpr int kFramesPerCamera = SOAK_FRAMES / 2;
constexpr int kRounds = kFramesPerCamera >= 5000 ? 5 : 2;

/// Buffers grow to fit the largest case that they have met, and the C++ run-time allocates at the first exception.
/// A block that is lost with every still, the rarest thing that happens here, comes to more than this.
constexpr HeapUse kMostGrowth{.blocks = 48, .bytes = 200'000};

/// Gives each task a thread on each camera. Passes on what a thread throws.
void onEach(Cameras& cameras, std::initializer_list<std::function<void(BusyCamera&)>> tasks)
{
    std::vector<std::future<void>> threads;
    for (BusyCamera& camera : cameras) {
        for (const auto& task : tasks)
            threads.push_back(std::async(std::launch::async, task, std::ref(camera)));
    }
    for (std::future<void>& thread : threads)
        thread.get();
}

/// Wine keeps a thread for every 63 waiting work items that have fired, each with the program's stack reserve: a long
/// run comes to an end of threads or of address space, whatever the code under test does. This says how close.
void printWhatTheProcessHolds()
{
    int threads = 0;
    if (const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0); snapshot != INVALID_HANDLE_VALUE) {
        THREADENTRY32 thread{.dwSize = sizeof(THREADENTRY32)};
        for (BOOL more = Thread32First(snapshot, &thread); more; more = Thread32Next(snapshot, &thread))
            threads += thread.th32OwnerProcessID == GetCurrentProcessId();
        CloseHandle(snapshot);
    }
    constexpr std::uint64_t kMb = 1 << 20;
    std::uint64_t committed = 0;
    std::uint64_t reserved = 0;
    std::uint64_t free = 0;
    MEMORY_BASIC_INFORMATION region;
    for (auto address = std::uintptr_t{0};
         VirtualQuery(reinterpret_cast<void*>(address), &region, sizeof region) != 0;) {
        (region.State == MEM_FREE ? free : region.State == MEM_COMMIT ? committed : reserved) += region.RegionSize;
        const std::uintptr_t next = reinterpret_cast<std::uintptr_t>(region.BaseAddress) + region.RegionSize;
        if (next <= address)
            break;
        address = next;
    }
    std::printf(
        "The process holds %d threads; of its address space %llu MB are committed, %llu MB reserved and %llu MB "
        "free\n",
        threads, static_cast<unsigned long long>(committed / kMb), static_cast<unsigned long long>(reserved / kMb),
        static_cast<unsigned long long>(free / kMb));
}

void expectEachCompletedOnce(BusyCamera& camera, Clock::duration elapsed)
{
    for (const Done kind : {Done::Focus, Done::Exposure, Done::WhiteBalance, Done::Region}) {
        const Ledger::Account account = camera.ledger.account(kind);
        // A focus run that times out says so to the driver, even when an interface call has started it.
        const auto timeOuts = kind == Done::Focus ? elapsed / 4s : 0;
        EXPECT_GT(account.requests, 0);
        EXPECT_LE(account.surplus, timeOuts) << "kind " << static_cast<int>(kind);
        std::printf("  kind %d: %d requests, %d replaced, %d other completions\n", static_cast<int>(kind),
                    account.requests, account.unanswered, account.surplus);
    }
    EXPECT_EQ(camera.rig.driver().queues.triggersCompleted(), camera.stills);
}

TEST(Soak, TwoBusyCamerasCompleteEveryRequestAndHoldNoMoreMemory)
{
    const Clock::time_point began = Clock::now();
    const HeapWatch heap(PluginLibrary(dllWithStandIns()).module());
    Cameras cameras;
    onEach(cameras, {&BusyCamera::comeToRest});
    const HeapUse warm = heap.live();
    EXPECT_GT(warm.bytes, 100'000) << "the watch sees the plug-in's allocations";

    // --gtest_shuffle gives other choices.
    std::atomic<std::uint64_t> seed = 1000 * testing::UnitTest::GetInstance()->random_seed() * GTEST_FLAG_GET(shuffle);
    for (int round = 1; round <= kRounds; ++round) {
        for (BusyCamera& camera : cameras)
            camera.ledger.replacesRequests = round == kRounds;
        const int frames = kFramesPerCamera * round / kRounds;
        const auto film = [&](BusyCamera& camera) { camera.filmUntil(frames, ++seed); };
        onEach(cameras, {film, film, [&](BusyCamera& camera) { camera.meddleUntil(frames, ++seed); }});
        onEach(cameras, {&BusyCamera::comeToRest});

        const HeapUse now = heap.live();
        std::printf("After round %d: %d bytes in %d blocks\n", round, now.bytes, now.blocks);
        EXPECT_LE(now.blocks, warm.blocks + kMostGrowth.blocks);
        EXPECT_LE(now.bytes, warm.bytes + kMostGrowth.bytes);
    }

    printWhatTheProcessHolds();
    for (BusyCamera& camera : cameras) {
        std::printf("%d frames, %d restarts, %d stills\n", +camera.frames, +camera.restarts, +camera.stills);
        expectEachCompletedOnce(camera, Clock::now() - began);
        expectCleanEnd(camera.rig);
    }
}

} // namespace
} // namespace sim

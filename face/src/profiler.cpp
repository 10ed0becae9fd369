/*
 * Sums up durations by slot in one table. Recording, clearing and printing each hold the same
 * mutex throughout; printing can do so because the log never takes it.
 */
#include "face/src/profiler.h"

#include "common/numeric.h"
#include "face/src/log.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <mutex>

namespace qv::face {
namespace {

/// Durations in milliseconds.
struct Totals {
    // Only the pointer is kept, so the text must outlive its use here, as __func__ does.
    const char* name = nullptr;
    std::int64_t count = 0;
    double sum = 0;
    double shortest = 0;
    double longest = 0;
};

constexpr int kSlotCount = 1000;

/// Sessions of different cameras run at once, and the table is one for the process.
std::mutex tableLock;
std::array<Totals, kSlotCount> table;

} // namespace

int Measurement::record(ProfileSlot slot, const char* name, std::chrono::duration<double, std::milli> elapsed)
{
    const std::scoped_lock lock(tableLock);
    // The slot's number is the index, so it must lie in 0 to 999.
    Totals& totals = table[static_cast<int>(slot)];
    totals.name = name;
    totals.sum += elapsed.count();
    // The first duration is taken as it is, or the initial 0 would stay the minimum.
    totals.shortest = totals.count == 0 ? elapsed.count() : std::min(totals.shortest, elapsed.count());
    totals.longest = std::max(totals.longest, elapsed.count());
    return saturate<int>(++totals.count);
}

void clearProfile()
{
    const std::scoped_lock lock(tableLock);
    table.fill({});
}

void prof_print()
{
    const std::scoped_lock lock(tableLock);
    QV_FACE_LOG(Profile, "--------------- prof -------------------");
    for (int slot = 0; slot < kSlotCount; ++slot) {
        const Totals& totals = table[slot];
        // Also keeps the average from dividing by 0.
        if (totals.count > 0)
            QV_FACE_LOG(Profile, "[%2d] CALL_CNT(%5d) ACC_TIME(%9.3f), MIN(%9.3f), MAX(%9.3f) AVG(%9.3fms) - %s", slot,
                        saturate<int>(totals.count), totals.sum, totals.shortest, totals.longest,
                        totals.sum / static_cast<double>(totals.count), totals.name);
    }
    QV_FACE_LOG(Profile, "----------------------------------------");
}

void prof_print_timestamp(const char* label, int value, std::chrono::system_clock::time_point now)
{
    const long long milliseconds = std::chrono::round<std::chrono::milliseconds>(now.time_since_epoch()).count();
    // 12005 ms is split into 12 and 5, and the padding to three digits prints 12005 again.
    QV_FACE_LOG(Profile, "@@### [%s] %lld%03lld - %d", label, milliseconds / 1000, milliseconds % 1000, value);
}

} // namespace qv::face

/*
 * Tracks driver requests as bits in two sets: those still owed, and those that the next record
 * will complete. owe opens a request, fulfil moves its bit from the first set to the second, and
 * report sends the second set and empties it. A time-out bypasses the record and pushes the
 * completion of its one request.
 */
#include "plugin/controller/completions.h"

#include "plugin/platform/trace.h"

namespace qv::plugin {
namespace {

constexpr Completion requestOf(Timer timer)
{
    if (timer == Timer::Focus)
        return Completion::Focus;
    return timer == Timer::Exposure ? Completion::Exposure : Completion::Region;
}

} // namespace

Completions::Completions(DriverChannel driver, CriticalSection& lock, std::function<void(Timer)> onTimeout)
    : driver_(driver)
{
    timers_ = makeComObject<CTimerAsyncCallback>(lock, [this, beforeCompleting = std::move(onTimeout)](Timer timer) {
        traceProgress("3A: request 0x%X timed out", bitOf(requestOf(timer)));
        beforeCompleting(timer);
        // Clears both sets first, or a later report could complete the request again.
        forget(requestOf(timer));
        completeAtOnce(requestOf(timer));
    });
}

void Completions::owe(Completion request)
{
    forget(request);
    owed_ |= bitOf(request);
}

void Completions::fulfil(Completion request)
{
    // The mask keeps out a request that was never owed or has already timed out.
    nextReport_.bits |= owed_ & bitOf(request);
    owed_ &= ~bitOf(request);
}

void Completions::forget(Completion request)
{
    owed_ &= ~bitOf(request);
    nextReport_.bits &= ~bitOf(request);
}

void Completions::completeAtOnce(Completion request) const
{
    driver_.push(control::kCompletion, ADVCI_COMPLETION{.bits = bitOf(request)});
}

void Completions::noteColorTemperature(std::uint32_t kelvin)
{
    nextReport_.colorTemperature = kelvin;
    nextReport_.bits |= bitOf(Completion::ColorTemperature);
}

void Completions::report()
{
    if (nextReport_.bits == 0)
        return;
    // A timer left running would complete its request a second time.
    for (const Timer timer : kTimers) {
        if (nextReport_.bits & bitOf(requestOf(timer)))
            cancelTimer(timer);
    }
    driver_.push(control::kCompletion, nextReport_);
    // The colour temperature stays in the record and goes out with later ones.
    nextReport_.bits = 0;
}

} // namespace qv::plugin

// The requests that the driver is still waiting for. Each is completed once: by the 3A pass that fulfils it, or by its
// time-out. A new request takes the place of an open one of the same kind.
#pragma once

#include "plugin/controller/callbacks.h"
#include "plugin/driver/channel.h"

namespace qv::plugin {

/// The bits of a completion record.
enum class Completion : std::uint32_t { Focus = 1, Exposure = 2, WhiteBalance = 4, Region = 8, ColorTemperature = 16 };

class Completions {
public:
    /// `onTimeout` runs under `lock`, just before the driver hears that the request has ended.
    Completions(DriverChannel driver, CriticalSection& lock, std::function<void(Timer)> onTimeout);
    ~Completions() { stopTimers(); }

    void owe(Completion request);
    bool isOwed(Completion request) const { return (owed_ & bitOf(request)) != 0; }
    /// If the request is owed, the next report completes it.
    void fulfil(Completion request);
    /// The request will not be completed.
    void forget(Completion request);
    void completeAtOnce(Completion request) const;

    void noteColorTemperature(std::uint32_t kelvin);

    /// Tells the driver what has been fulfilled since the last report, if anything.
    void report();

    /// A timer that the platform refuses makes its request time out at the next expireRefusedTimers.
    void startTimer(Timer timer, std::chrono::milliseconds delay) { timers_->schedule(timer, delay); }
    void cancelTimer(Timer timer) { timers_->cancel(timer); }
    /// Call it where a request may end: after a driver event has been handled.
    void expireRefusedTimers() { timers_->expireRefused(); }
    /// For good. Call it without the 3A lock.
    void stopTimers() { timers_->Stop(); }

private:
    static constexpr std::uint32_t bitOf(Completion request) { return static_cast<std::uint32_t>(request); }

    DriverChannel driver_;
    ComPtr<CTimerAsyncCallback> timers_;
    std::uint32_t owed_ = 0;
    ADVCI_COMPLETION nextReport_{.colorTemperature = 6500};
};

} // namespace qv::plugin

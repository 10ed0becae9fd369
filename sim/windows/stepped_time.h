// A clock that moves only when it is told to, with the work queue and the timers that go by it.
//
// It takes the place of the plug-in's imports of the performance counter and of Media Foundation's waiting and
// scheduled work items, so the DLL under test is the one that was built. Items run on the thread that steps. There is
// one clock in a process, as there is one performance counter.
#pragma once

#include "sim/windows/com.h"

#include <array>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <span>

namespace sim {

class SteppedTime {
public:
    /// The module keeps the replaced imports for as long as anyone holds the result.
    static std::shared_ptr<SteppedTime> takeOver(HMODULE module);
    ~SteppedTime();

    std::chrono::microseconds now() const;
    /// Fires the timers on the way, each at its time. The clock never goes back.
    void advanceTo(std::chrono::microseconds time);
    /// Runs the items that wait for these events, until none of them is signalled.
    void runSignalled(std::span<const HANDLE> events);

    /// Items that have neither run nor been cancelled.
    std::size_t pendingItems() const;
    /// The real time that the items have taken, with all that they called.
    std::chrono::nanoseconds realTimeInItems() const;
    /// From now on a cancelled timer fires all the same, as one does that was already on its way.
    void letCancelledTimersFire();

    enum class Call { Wait, Timer };
    /// What the platform answers when it is short of threads or memory.
    static constexpr HRESULT kRefusal = E_OUTOFMEMORY;
    /// Counts the calls of that kind from 1 again, and refuses the calls from the nth on, `times` of them.
    /// 0 refuses none.
    void refuse(Call call, int nth, int times = 1);
    /// Of that kind since the last refuse.
    int calls(Call call) const;
    /// Items that wait for an event, armed and not yet run.
    std::size_t waitingItems() const;

private:
    struct Item {
        ComPtr<IMFAsyncResult> result;
        HANDLE event = nullptr; ///< null for a timer
        std::chrono::microseconds due{};
    };
    using Items = std::map<MFWORKITEM_KEY, Item>;

    static HRESULT WINAPI putWaitingItem(HANDLE event, LONG priority, IMFAsyncResult* result, MFWORKITEM_KEY* key);
    static HRESULT WINAPI scheduleItem(IMFAsyncResult* result, INT64 timeout, MFWORKITEM_KEY* key);
    static HRESULT WINAPI cancelItem(MFWORKITEM_KEY key);
    static BOOL WINAPI queryCounter(LARGE_INTEGER* counter);

    void replaceImport(HMODULE module, const char* name, void* replacement);
    HRESULT add(Item item, MFWORKITEM_KEY* key);
    /// Counts the call, and tells whether it is refused.
    bool refuses(Call call);
    /// Runs the item that `choose` finds, without the lock. False when it finds none.
    bool runOne(const std::function<Items::iterator()>& choose);

    mutable std::mutex mutex_;
    std::chrono::microseconds now_ = std::chrono::seconds(1);
    std::chrono::nanoseconds realTimeInItems_{};
    Items items_;
    MFWORKITEM_KEY lastKey_ = 0;
    bool cancelledTimersFire_ = false;
    struct Refusal {
        int calls = 0;
        int first = 0;
        int last = 0;
    };
    std::array<Refusal, 2> refusals_{};
    std::map<void**, void*> replaced_;
};

} // namespace sim

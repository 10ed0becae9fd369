#include "sim/windows/stepped_time.h"

#include "sim/windows/module_image.h"

#include <algorithm>

namespace sim {
namespace {

std::mutex instanceMutex;
std::weak_ptr<SteppedTime> instance;
/// For the replacements, which are called only while the instance lives.
SteppedTime* current = nullptr;

} // namespace

std::shared_ptr<SteppedTime> SteppedTime::takeOver(HMODULE module)
{
    const std::lock_guard lock(instanceMutex);
    std::shared_ptr<SteppedTime> time = instance.lock();
    if (!time) {
        // Deleted under the lock, so that the imports are back before another clock can take them.
        instance = time = {new SteppedTime, [](SteppedTime* last) {
                               const std::lock_guard deleting(instanceMutex);
                               delete last;
                           }};
        current = time.get();
    }
    time->replaceImport(module, "MFPutWaitingWorkItem", reinterpret_cast<void*>(putWaitingItem));
    time->replaceImport(module, "MFScheduleWorkItemEx", reinterpret_cast<void*>(scheduleItem));
    time->replaceImport(module, "MFCancelWorkItem", reinterpret_cast<void*>(cancelItem));
    time->replaceImport(module, "QueryPerformanceCounter", reinterpret_cast<void*>(queryCounter));
    return time;
}

SteppedTime::~SteppedTime()
{
    for (const auto& [slot, function] : replaced_)
        exchangeSlot(slot, function);
}

void SteppedTime::replaceImport(HMODULE module, const char* name, void* replacement)
{
    if (void** slot = importSlot(module, name); !replaced_.contains(slot))
        replaced_[slot] = exchangeSlot(slot, replacement);
}

// ---- What the plug-in calls

HRESULT WINAPI SteppedTime::putWaitingItem(HANDLE event, LONG, IMFAsyncResult* result, MFWORKITEM_KEY* key)
{
    if (current->refuses(Call::Wait))
        return kRefusal;
    return current->add({.result = result, .event = event}, key);
}

HRESULT WINAPI SteppedTime::scheduleItem(IMFAsyncResult* result, INT64 timeout, MFWORKITEM_KEY* key)
{
    if (timeout > 0)
        return E_INVALIDARG;
    if (current->refuses(Call::Timer))
        return kRefusal;
    return current->add({.result = result, .due = current->now() - std::chrono::milliseconds(timeout)}, key);
}

HRESULT WINAPI SteppedTime::cancelItem(MFWORKITEM_KEY key)
{
    Items::node_type cancelled; // released after the lock
    const std::lock_guard lock(current->mutex_);
    const auto item = current->items_.find(key);
    if (item == current->items_.end())
        return MF_E_NOT_FOUND;
    if (item->second.event || !current->cancelledTimersFire_)
        cancelled = current->items_.extract(item);
    return S_OK;
}

BOOL WINAPI SteppedTime::queryCounter(LARGE_INTEGER* counter)
{
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    counter->QuadPart = current->now().count() * frequency.QuadPart / 1'000'000;
    return TRUE;
}

HRESULT SteppedTime::add(Item item, MFWORKITEM_KEY* key)
{
    const std::lock_guard lock(mutex_);
    *key = ++lastKey_;
    items_.emplace(*key, std::move(item));
    return S_OK;
}

// ---- Stepping

bool SteppedTime::runOne(const std::function<Items::iterator()>& choose)
{
    std::unique_lock lock(mutex_);
    const auto chosen = choose();
    if (chosen == items_.end())
        return false;
    const Items::node_type item = items_.extract(chosen);
    lock.unlock();

    IMFAsyncResult* result = item.mapped().result.Get();
    const auto start = std::chrono::steady_clock::now();
    static_cast<MFASYNCRESULT*>(result)->pCallback->Invoke(result);
    const auto taken = std::chrono::steady_clock::now() - start;
    const std::lock_guard counting(mutex_);
    realTimeInItems_ += taken;
    return true;
}

void SteppedTime::runSignalled(std::span<const HANDLE> events)
{
    const auto isReady = [&](const Items::value_type& entry) {
        const HANDLE event = entry.second.event;
        return event && std::ranges::count(events, event) > 0 && WaitForSingleObject(event, 0) == WAIT_OBJECT_0;
    };
    while (runOne([&] { return std::ranges::find_if(items_, isReady); })) {
    }
}

void SteppedTime::advanceTo(std::chrono::microseconds time)
{
    const auto dueTime = [](const Items::value_type& entry) {
        return entry.second.event ? std::chrono::microseconds::max() : entry.second.due;
    };
    const auto nextTimer = [&] {
        const auto next = std::ranges::min_element(items_, {}, dueTime);
        const bool fires = next != items_.end() && dueTime(*next) <= time;
        now_ = std::max(now_, fires ? dueTime(*next) : time);
        return fires ? next : items_.end();
    };
    while (runOne(nextTimer)) {
    }
}

std::chrono::microseconds SteppedTime::now() const
{
    const std::lock_guard lock(mutex_);
    return now_;
}

std::size_t SteppedTime::pendingItems() const
{
    const std::lock_guard lock(mutex_);
    return items_.size();
}

std::chrono::nanoseconds SteppedTime::realTimeInItems() const
{
    const std::lock_guard lock(mutex_);
    return realTimeInItems_;
}

void SteppedTime::letCancelledTimersFire()
{
    const std::lock_guard lock(mutex_);
    cancelledTimersFire_ = true;
}

// ---- Refusals

void SteppedTime::refuse(Call call, int nth, int times)
{
    const std::lock_guard lock(mutex_);
    refusals_[static_cast<std::size_t>(call)] = {.first = nth, .last = nth > 0 ? nth + times - 1 : 0};
}

int SteppedTime::calls(Call call) const
{
    const std::lock_guard lock(mutex_);
    return refusals_[static_cast<std::size_t>(call)].calls;
}

bool SteppedTime::refuses(Call call)
{
    const std::lock_guard lock(mutex_);
    Refusal& refusal = refusals_[static_cast<std::size_t>(call)];
    ++refusal.calls;
    return refusal.first > 0 && refusal.calls >= refusal.first && refusal.calls <= refusal.last;
}

std::size_t SteppedTime::waitingItems() const
{
    const std::lock_guard lock(mutex_);
    return std::ranges::count_if(items_, [](const Items::value_type& entry) { return entry.second.event != nullptr; });
}

} // namespace sim

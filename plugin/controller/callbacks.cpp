#include "plugin/controller/callbacks.h"

#include "plugin/platform/hresult.h"
#include "plugin/platform/scheduler.h"
#include "plugin/platform/trace.h"

#include <algorithm>
#include <utility>

namespace qv::plugin {

STDMETHODIMP CPluginAsyncCallback::GetParameters(DWORD* flags, DWORD* queue)
{
    if (!flags || !queue)
        return E_POINTER;
    *flags = flags_;
    *queue = queue_;
    return S_OK;
}

STDMETHODIMP CPluginAsyncCallback::Invoke(IMFAsyncResult* result)
{
    if (!result)
        return E_POINTER;
    const ScopedLock lock(handlerLock_);
    return comGuarded([&] { return dispatch(*result); });
}

void CPluginAsyncCallback::Item::cancel()
{
    // If the item is not found it has finished, and the queue has dropped its own reference.
    if (key != 0)
        cancelWorkItem(key);
    key = 0;
    result.Reset();
}

C3AWorkQueueAsyncCallback::C3AWorkQueueAsyncCallback(DWORD queue, LONG priority, Watches watches)
    : CPluginAsyncCallback(0, queue), priority_(priority), watches_(std::move(watches))
{
}

HRESULT C3AWorkQueueAsyncCallback::Start()
{
    const ScopedLock lock(handlerLock_);
    const ScopedLock items(itemLock_);
    for (std::size_t index = 0; index < items_.size(); ++index) {
        HRESULT result = MFCreateAsyncResult(nullptr, this, nullptr, items_[index].result.GetAddressOf());
        if (SUCCEEDED(result))
            result = arm(index);
        if (FAILED(result)) {
            Stop();
            return result;
        }
    }
    return S_OK;
}

void C3AWorkQueueAsyncCallback::Stop()
{
    const ScopedLock lock(handlerLock_);
    const ScopedLock items(itemLock_);
    for (Item& item : items_)
        item.cancel();
    states_.fill(State::Stopped);
    retry_.cancel();
    nextRetry_ = kFirstRetry;
    stranded_ = false;
}

HRESULT C3AWorkQueueAsyncCallback::watchAgain()
{
    const ScopedLock items(itemLock_);
    return watchRefused();
}

void C3AWorkQueueAsyncCallback::watchIfStranded()
{
    // A stale answer costs one chance: the next one reads it anew.
    if (!stranded_.load(std::memory_order_relaxed))
        return;
    const ScopedLock items(itemLock_);
    if (stranded_)
        watchRefused();
}

HRESULT C3AWorkQueueAsyncCallback::arm(std::size_t index)
{
    Item& item = items_[index];
    State& state = states_[index];
    const HRESULT result = invokeWhenSignalled(watches_[index].event, priority_, item.result.Get(), &item.key);
    if (SUCCEEDED(result)) {
        if (std::exchange(state, State::Armed) == State::Refused)
            traceProgress("3A: driver event %u is watched again", static_cast<unsigned>(index));
        if (std::ranges::count(states_, State::Refused) == 0) {
            nextRetry_ = kFirstRetry;
            stranded_ = false;
        }
        return result;
    }
    item.key = 0;
    // Once for each time that it is lost, not for each retry.
    if (std::exchange(state, State::Refused) != State::Refused)
        traceFailure("3A: cannot wait for driver event %u: 0x%08lX", static_cast<unsigned>(index), result);
    return result;
}

HRESULT C3AWorkQueueAsyncCallback::watchRefused()
{
    HRESULT refusal = S_OK;
    for (std::size_t index = 0; index < items_.size(); ++index) {
        if (states_[index] != State::Refused)
            continue;
        if (const HRESULT result = arm(index); FAILED(result))
            refusal = result;
    }
    if (FAILED(refusal))
        scheduleRetry();
    return refusal;
}

void C3AWorkQueueAsyncCallback::scheduleRetry()
{
    if (retry_.result)
        return;
    HRESULT result = MFCreateAsyncResult(nullptr, this, nullptr, retry_.result.GetAddressOf());
    if (SUCCEEDED(result))
        result = invokeAfter(nextRetry_, retry_.result.Get(), &retry_.key);
    if (SUCCEEDED(result)) {
        nextRetry_ = std::min(2 * nextRetry_, kLongestRetry);
        stranded_ = false;
        return;
    }
    // The next event, control or frame tries again. Once for each time that the retries are lost.
    retry_.key = 0;
    retry_.result.Reset();
    if (!stranded_.exchange(true))
        traceFailure("3A: cannot schedule the retry of the refused waits: 0x%08lX", result);
}

HRESULT C3AWorkQueueAsyncCallback::dispatch(IMFAsyncResult& result)
{
    std::size_t index = 0;
    {
        const ScopedLock items(itemLock_);
        if (retry_.result.Get() == &result) {
            retry_.key = 0;
            retry_.result.Reset();
            return watchRefused();
        }
        while (index < items_.size() && !(items_[index].result.Get() == &result && states_[index] == State::Armed))
            ++index;
        if (index == items_.size())
            return E_INVALIDARG;
        items_[index].key = 0;
        states_[index] = State::Running;
        watchRefused();
    }
    // The reset comes first, so that a signal during the handler is seen by the next wait.
    ResetEvent(watches_[index].event);
    const HRESULT handled = comGuarded([&] {
        watches_[index].handler();
        return S_OK;
    });
    if (FAILED(handled))
        traceFailure("3A: a driver event was dropped: 0x%08lX", handled);
    const ScopedLock items(itemLock_);
    // A handler may have stopped the callback, on this thread, or started it anew.
    if (states_[index] != State::Running)
        return S_OK;
    const HRESULT armed = arm(index);
    if (FAILED(armed))
        scheduleRetry();
    return armed;
}

CTimerAsyncCallback::CTimerAsyncCallback(CriticalSection& stateLock, std::function<void(Timer)> handler)
    : CPluginAsyncCallback(MFASYNC_FAST_IO_PROCESSING_CALLBACK, MFASYNC_CALLBACK_QUEUE_TIMER), stateLock_(&stateLock),
      handler_(std::move(handler))
{
}

void CTimerAsyncCallback::schedule(Timer timer, std::chrono::milliseconds delay)
{
    Item& item = itemOf(timer);
    cancel(timer);
    if (!stateLock_)
        return;
    // A result of its own tells this firing from an earlier one that is still on its way.
    HRESULT result = MFCreateAsyncResult(nullptr, this, nullptr, item.result.GetAddressOf());
    if (SUCCEEDED(result))
        result = invokeAfter(delay, item.result.Get(), &item.key);
    if (FAILED(result)) {
        traceFailure("3A: cannot schedule time-out %u, so it is due at once: 0x%08lX", static_cast<unsigned>(timer),
                     result);
        item.key = 0;
        item.result.Reset();
        refused_[indexOf(timer)] = true;
    }
}

void CTimerAsyncCallback::cancel(Timer timer)
{
    itemOf(timer).cancel();
    refused_[indexOf(timer)] = false;
}

void CTimerAsyncCallback::expireRefused()
{
    for (const Timer timer : kTimers) {
        if (stateLock_ && std::exchange(refused_[indexOf(timer)], false))
            handler_(timer);
    }
}

void CTimerAsyncCallback::Stop()
{
    const ScopedLock handlers(handlerLock_);
    if (!stateLock_)
        return;
    const ScopedLock state(*stateLock_);
    for (const Timer timer : kTimers)
        cancel(timer);
    stateLock_ = nullptr;
}

HRESULT CTimerAsyncCallback::dispatch(IMFAsyncResult& result)
{
    if (!stateLock_)
        return E_INVALIDARG;
    const ScopedLock state(*stateLock_);
    for (const Timer timer : kTimers) {
        Item& item = itemOf(timer);
        if (item.result.Get() != &result)
            continue;
        item.key = 0;
        item.result.Reset();
        handler_(timer);
        return S_OK;
    }
    return E_INVALIDARG;
}

} // namespace qv::plugin

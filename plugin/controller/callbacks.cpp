#include "plugin/controller/callbacks.h"

#include "plugin/platform/hresult.h"
#include "plugin/platform/scheduler.h"
#include "plugin/platform/trace.h"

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
    for (Item& item : items_)
        item.cancel();
}

HRESULT C3AWorkQueueAsyncCallback::arm(std::size_t index)
{
    Item& item = items_[index];
    const HRESULT result = invokeWhenSignalled(watches_[index].event, priority_, item.result.Get(), &item.key);
    if (FAILED(result))
        traceFailure("3A: cannot wait for a driver event: 0x%08lX", result);
    return result;
}

HRESULT C3AWorkQueueAsyncCallback::dispatch(IMFAsyncResult& result)
{
    for (std::size_t index = 0; index < items_.size(); ++index) {
        if (items_[index].result.Get() != &result)
            continue;
        // The reset comes first, so that a signal during the handler is seen by the next wait.
        ResetEvent(watches_[index].event);
        items_[index].key = 0;
        const HRESULT handled = comGuarded([&] {
            watches_[index].handler();
            return S_OK;
        });
        if (FAILED(handled))
            traceFailure("3A: a driver event was dropped: 0x%08lX", handled);
        return arm(index);
    }
    return E_INVALIDARG;
}

CTimerAsyncCallback::CTimerAsyncCallback(CriticalSection& stateLock, std::function<void(Timer)> handler)
    : CPluginAsyncCallback(MFASYNC_FAST_IO_PROCESSING_CALLBACK, MFASYNC_CALLBACK_QUEUE_TIMER), stateLock_(&stateLock),
      handler_(std::move(handler))
{
}

void CTimerAsyncCallback::schedule(Timer timer, std::chrono::milliseconds delay)
{
    Item& item = itemOf(timer);
    item.cancel();
    if (!stateLock_)
        return;
    // A result of its own tells this firing from an earlier one that is still on its way.
    HRESULT result = MFCreateAsyncResult(nullptr, this, nullptr, item.result.GetAddressOf());
    if (SUCCEEDED(result))
        result = invokeAfter(delay, item.result.Get(), &item.key);
    if (FAILED(result))
        traceFailure("3A: cannot schedule a time-out: 0x%08lX", result);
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

// The two Media Foundation callbacks that drive the controller: one for the driver's events, one for time-outs.
//
// A queue keeps its callback alive, and may invoke it even after a cancel. So each callback runs its handlers under a
// lock of its own, which Stop takes too, and only for a result that it still expects: once Stop has returned, nothing
// reaches the controller any more.
#pragma once

#include "plugin/platform/com_object.h"
#include "plugin/platform/critical_section.h"

#include <array>
#include <chrono>
#include <functional>

namespace qv::plugin {

class CPluginAsyncCallback : public ComObject<IMFAsyncCallback> {
public:
    STDMETHODIMP GetParameters(DWORD* flags, DWORD* queue) final;
    STDMETHODIMP Invoke(IMFAsyncResult* result) final;

    /// Waits for a running handler, so call it without the 3A lock.
    virtual void Stop() = 0;

protected:
    /// A work item that is expected for as long as it has its result.
    struct Item {
        ComPtr<IMFAsyncResult> result;
        MFWORKITEM_KEY key = 0;

        void cancel();
    };

    CPluginAsyncCallback(DWORD flags, DWORD queue) : flags_(flags), queue_(queue) {}

    /// Runs under handlerLock_. E_INVALIDARG for a result that is not expected.
    virtual HRESULT dispatch(IMFAsyncResult& result) = 0;

    CriticalSection handlerLock_;

private:
    DWORD flags_;
    DWORD queue_;
};

/// Keeps a waiting item on each of the driver's events. Its handlers never run side by side.
class C3AWorkQueueAsyncCallback final : public CPluginAsyncCallback {
public:
    struct Watch {
        HANDLE event = nullptr; ///< manual-reset; the caller keeps it open until Stop
        std::function<void()> handler;
    };
    using Watches = std::array<Watch, 3>;

    C3AWorkQueueAsyncCallback(DWORD queue, LONG priority, Watches watches);

    /// After a failure nothing is watched.
    HRESULT Start();
    void Stop() override;

private:
    HRESULT dispatch(IMFAsyncResult& result) override;
    HRESULT arm(std::size_t index);

    LONG priority_;
    Watches watches_;
    std::array<Item, 3> items_;
};

enum class Timer { Focus, Exposure, Region };
inline constexpr std::array kTimers{Timer::Focus, Timer::Exposure, Timer::Region};

/// Three one-shot timers. They are part of the state under the 3A lock: a timer that is cancelled or scheduled anew
/// under that lock does not fire for its old time, even if that time had come.
class CTimerAsyncCallback final : public CPluginAsyncCallback {
public:
    /// `handler` runs under `stateLock`.
    CTimerAsyncCallback(CriticalSection& stateLock, std::function<void(Timer)> handler);

    /// Call these two under the state lock.
    void schedule(Timer timer, std::chrono::milliseconds delay);
    void cancel(Timer timer) { itemOf(timer).cancel(); }

    void Stop() override;

private:
    HRESULT dispatch(IMFAsyncResult& result) override;
    Item& itemOf(Timer timer) { return items_[static_cast<std::size_t>(timer)]; }

    CriticalSection* stateLock_; ///< null once stopped
    std::function<void(Timer)> handler_;
    std::array<Item, 3> items_;
};

} // namespace qv::plugin

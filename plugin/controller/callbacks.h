// The two Media Foundation callbacks that drive the controller: one for the driver's events, one for time-outs.
//
// A queue keeps its callback alive, and may invoke it even after a cancel. So each callback runs its handlers under a
// lock of its own, which Stop takes too, and only for a result that it still expects: once Stop has returned, nothing
// reaches the controller any more.
#pragma once

#include "plugin/platform/com_object.h"
#include "plugin/platform/critical_section.h"

#include <array>
#include <atomic>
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
///
/// The platform may refuse a wait when it runs short of threads or memory. Such an event is waited for again at the
/// next chance: when another event or a retry comes, or when a control asks. The retries come on their own for as long
/// as it runs, each twice as late as the one before, until they are kLongestRetry apart. The platform may refuse every
/// wait and the retry's own timer too: then nothing would come on its own, and a frame gives the chance through
/// watchIfStranded. Frames come only under the capture pipeline, through its transforms' video and raw pins. The
/// control that the Kernel Streaming proxy hosts sees none, and has no regular work of its own: there the chance waits
/// for a control to ask.
class C3AWorkQueueAsyncCallback final : public CPluginAsyncCallback {
public:
    struct Watch {
        HANDLE event = nullptr; ///< manual-reset; the caller keeps it open until Stop
        std::function<void()> handler;
    };
    using Watches = std::array<Watch, 3>;

    static constexpr std::chrono::milliseconds kFirstRetry{100};
    /// How long a camera whose platform has come back may stay deaf, when nothing else asks for its events.
    static constexpr std::chrono::milliseconds kLongestRetry{5000};

    C3AWorkQueueAsyncCallback(DWORD queue, LONG priority, Watches watches);

    /// After a failure nothing is watched.
    HRESULT Start();
    void Stop() override;
    /// Waits again for the events whose wait the platform refused. S_OK once every event is watched, else why one
    /// is not. It takes no lock but its own, so any thread may call it at any time.
    HRESULT watchAgain();
    /// Waits again for the refused events, and schedules their retry anew, when the platform refused their last retry.
    /// Otherwise it is a check alone, with no lock and no call of the platform, so that it can come with every frame.
    void watchIfStranded();

private:
    enum class State { Stopped, Armed, Running, Refused };

    HRESULT dispatch(IMFAsyncResult& result) override;
    // The rest runs under itemLock_.
    HRESULT arm(std::size_t index);
    HRESULT watchRefused();
    void scheduleRetry();

    LONG priority_;
    Watches watches_;
    /// Held for the platform's calls and the fields below, never while a handler runs.
    CriticalSection itemLock_;
    std::array<Item, 3> items_;
    std::array<State, 3> states_{State::Stopped, State::Stopped, State::Stopped};
    Item retry_;
    std::chrono::milliseconds nextRetry_ = kFirstRetry; ///< back to the first once every event is watched
    /// An event is refused and no retry is pending, for the platform refused the retry's timer. Written under
    /// itemLock_; read without it by watchIfStranded, which looks again under the lock.
    std::atomic<bool> stranded_{false};
};

enum class Timer { Focus, Exposure, Region };
inline constexpr std::array kTimers{Timer::Focus, Timer::Exposure, Timer::Region};

/// Three one-shot timers. They are part of the state under the 3A lock: a timer that is cancelled or scheduled anew
/// under that lock does not fire for its old time, even if that time had come.
class CTimerAsyncCallback final : public CPluginAsyncCallback {
public:
    /// `handler` runs under `stateLock`.
    CTimerAsyncCallback(CriticalSection& stateLock, std::function<void(Timer)> handler);

    /// Call these three under the state lock. A timer that the platform refuses is due at once: it expires at the
    /// next expireRefused, so that its request still ends.
    void schedule(Timer timer, std::chrono::milliseconds delay);
    void cancel(Timer timer);
    /// Runs the handlers of the refused timers. Call it where a time-out may end a request.
    void expireRefused();

    void Stop() override;

private:
    HRESULT dispatch(IMFAsyncResult& result) override;
    std::size_t indexOf(Timer timer) const { return static_cast<std::size_t>(timer); }
    Item& itemOf(Timer timer) { return items_[indexOf(timer)]; }

    CriticalSection* stateLock_; ///< null once stopped
    std::function<void(Timer)> handler_;
    std::array<Item, 3> items_;
    std::array<bool, 3> refused_{};
};

} // namespace qv::plugin

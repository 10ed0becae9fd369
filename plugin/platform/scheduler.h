// Work items, timers and the clock. They sit behind one interface, so that a test can step time instead of sleeping.
#pragma once

#include "plugin/platform/win32.h"

#include <chrono>

namespace qv::plugin {

/// An item invokes its result's callback once, and holds a reference on the result until then.
class Scheduler {
public:
    virtual HRESULT whenSignalled(HANDLE event, LONG priority, IMFAsyncResult* result, MFWORKITEM_KEY* key) = 0;
    virtual HRESULT after(std::chrono::milliseconds delay, IMFAsyncResult* result, MFWORKITEM_KEY* key) = 0;
    /// The item may fire all the same, if it was already on its way.
    virtual HRESULT cancel(MFWORKITEM_KEY key) = 0;
    /// Seconds on the axis of the driver's time stamps.
    virtual double GetSecondsNow() = 0;

protected:
    ~Scheduler() = default;
};

/// Media Foundation's queues and the performance counter, unless a SchedulerOverride lives.
Scheduler& scheduler();

/// Must outlive every camera that is opened under it.
class SchedulerOverride {
public:
    explicit SchedulerOverride(Scheduler& replacement);
    ~SchedulerOverride();
    SchedulerOverride(const SchedulerOverride&) = delete;
    SchedulerOverride& operator=(const SchedulerOverride&) = delete;
};

} // namespace qv::plugin

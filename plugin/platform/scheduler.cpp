#include "plugin/platform/scheduler.h"

#include <atomic>

namespace qv::plugin {
namespace {

class MediaFoundationScheduler final : public Scheduler {
public:
    HRESULT whenSignalled(HANDLE event, LONG priority, IMFAsyncResult* result, MFWORKITEM_KEY* key) override
    {
        return MFPutWaitingWorkItem(event, priority, result, key);
    }

    HRESULT after(std::chrono::milliseconds delay, IMFAsyncResult* result, MFWORKITEM_KEY* key) override
    {
        // A negative time-out counts from now.
        return MFScheduleWorkItemEx(result, -delay.count(), key);
    }

    HRESULT cancel(MFWORKITEM_KEY key) override { return MFCancelWorkItem(key); }

    double GetSecondsNow() override
    {
        LARGE_INTEGER counter;
        LARGE_INTEGER frequency;
        if (QueryPerformanceCounter(&counter) && QueryPerformanceFrequency(&frequency) && frequency.QuadPart != 0)
            return static_cast<double>(counter.QuadPart) / static_cast<double>(frequency.QuadPart);
        return static_cast<float>(GetTickCount64()) / 1000.0f;
    }
};

constinit MediaFoundationScheduler platformScheduler;
constinit std::atomic<Scheduler*> current{&platformScheduler};

} // namespace

Scheduler& scheduler()
{
    return *current;
}

SchedulerOverride::SchedulerOverride(Scheduler& replacement)
{
    current = &replacement;
}

SchedulerOverride::~SchedulerOverride()
{
    current = &platformScheduler;
}

} // namespace qv::plugin

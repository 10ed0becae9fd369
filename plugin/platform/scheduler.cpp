#include "plugin/platform/scheduler.h"

namespace qv::plugin {

HRESULT invokeWhenSignalled(HANDLE event, LONG priority, IMFAsyncResult* result, MFWORKITEM_KEY* key)
{
    return MFPutWaitingWorkItem(event, priority, result, key);
}

HRESULT invokeAfter(std::chrono::milliseconds delay, IMFAsyncResult* result, MFWORKITEM_KEY* key)
{
    // A negative time-out counts from now.
    return MFScheduleWorkItemEx(result, -delay.count(), key);
}

HRESULT cancelWorkItem(MFWORKITEM_KEY key)
{
    return MFCancelWorkItem(key);
}

double GetSecondsNow()
{
    LARGE_INTEGER counter;
    LARGE_INTEGER frequency;
    if (QueryPerformanceCounter(&counter) && QueryPerformanceFrequency(&frequency) && frequency.QuadPart != 0)
        return static_cast<double>(counter.QuadPart) / static_cast<double>(frequency.QuadPart);
    return static_cast<float>(GetTickCount64()) / 1000.0f;
}

} // namespace qv::plugin

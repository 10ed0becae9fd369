#include "plugin/platform/trace.h"

#include "plugin/platform/critical_section.h"
#include "plugin/platform/win32.h"

#include <wmistr.h>

#include <evntrace.h>

#include <atomic>
#include <cstdio>
#include <cstring>

namespace qv::plugin {
namespace {

constexpr GUID kControlGuid = makeGuid("{28EE579B-CF67-43B6-9D19-8930E7AAA131}");
constexpr std::size_t kLongestLine = 1024;

TRACEHANDLE registration = 0;
std::atomic<TRACEHANDLE> session{0};
std::atomic<ULONG> sessionAreas{0};
std::atomic<UCHAR> sessionLevel{0};

CriticalSection listenerLock;
std::atomic<const TraceListener::Receiver*> listener{nullptr};

ULONG WINAPI onSessionChange(WMIDPREQUESTCODE request, void*, ULONG* size, void* header)
{
    *size = 0;
    switch (request) {
    case WMI_ENABLE_EVENTS:
        session = GetTraceLoggerHandle(header);
        sessionLevel = GetTraceEnableLevel(session);
        sessionAreas = GetTraceEnableFlags(session);
        return ERROR_SUCCESS;
    case WMI_DISABLE_EVENTS:
        sessionAreas = 0;
        return ERROR_SUCCESS;
    default:
        return ERROR_INVALID_PARAMETER;
    }
}

UCHAR levelOf(TraceArea area)
{
    if (area == TraceArea::Failure || area == TraceArea::LibraryError)
        return TRACE_LEVEL_ERROR;
    return area == TraceArea::Progress || area == TraceArea::LibraryInfo ? TRACE_LEVEL_INFORMATION
                                                                         : TRACE_LEVEL_VERBOSE;
}

/// A session that names no level takes them all.
bool sessionWants(TraceArea area)
{
    const UCHAR level = sessionLevel;
    return (sessionAreas & static_cast<ULONG>(area)) && (level == TRACE_LEVEL_NONE || level >= levelOf(area));
}

} // namespace

void traceMessage(TraceArea area, const char* format, va_list arguments) noexcept
{
    const bool toSession = sessionWants(area);
    if (!toSession && !listener)
        return;

    // Callers trace a failure and then report the thread's last error.
    const DWORD lastError = GetLastError();
    char line[kLongestLine] = {};
    std::vsnprintf(line, sizeof line, format, arguments);
    if (toSession) {
        constexpr ULONG kFields = TRACE_MESSAGE_GUID | TRACE_MESSAGE_TIMESTAMP | TRACE_MESSAGE_SYSTEMINFO;
        TraceMessage(session, kFields, &kControlGuid, static_cast<USHORT>(area), line, std::strlen(line) + 1, nullptr);
    }
    {
        const ScopedLock lock(listenerLock);
        if (const TraceListener::Receiver* receiver = listener)
            (*receiver)(area, line);
    }
    SetLastError(lastError);
}

void traceProgress(const char* format, ...) noexcept
{
    va_list arguments;
    va_start(arguments, format);
    traceMessage(TraceArea::Progress, format, arguments);
    va_end(arguments);
}

void traceFailure(const char* format, ...) noexcept
{
    va_list arguments;
    va_start(arguments, format);
    traceMessage(TraceArea::Failure, format, arguments);
    va_end(arguments);
}

void traceSample(const char* format, ...) noexcept
{
    va_list arguments;
    va_start(arguments, format);
    traceMessage(TraceArea::Sample, format, arguments);
    va_end(arguments);
}

void registerTraceProvider()
{
    TRACE_GUID_REGISTRATION messages{&kControlGuid, nullptr};
    RegisterTraceGuidsW(onSessionChange, nullptr, &kControlGuid, 1, &messages, nullptr, nullptr, &registration);
}

void unregisterTraceProvider()
{
    sessionAreas = 0;
    if (registration)
        UnregisterTraceGuids(registration);
    registration = 0;
}

TraceListener::TraceListener(Receiver receiver) : receiver_(std::move(receiver))
{
    listener = &receiver_;
}

TraceListener::~TraceListener()
{
    const ScopedLock lock(listenerLock);
    listener = nullptr;
}

} // namespace qv::plugin

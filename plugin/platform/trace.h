// Software tracing: one printf-style call makes one message. Nothing is formatted while nobody listens.
//
// The provider's control GUID is {28EE579B-CF67-43B6-9D19-8930E7AAA131}; a session chooses areas with its flags.
#pragma once

#include <cstdarg>
#include <functional>
#include <string_view>

namespace qv::plugin {

enum class TraceArea : unsigned {
    Progress = 0x2,
    Failure = 0x4,
    Sample = 0x10,
    LibraryError = 0x40,
    LibraryInfo = 0x80,
    LibraryDebug = 0x100
};

[[gnu::format(gnu_printf, 1, 2)]] void traceProgress(const char* format, ...) noexcept;
[[gnu::format(gnu_printf, 1, 2)]] void traceFailure(const char* format, ...) noexcept;
/// For lines that repeat with every frame.
[[gnu::format(gnu_printf, 1, 2)]] void traceSample(const char* format, ...) noexcept;
[[gnu::format(gnu_printf, 2, 0)]] void traceMessage(TraceArea area, const char* format, va_list arguments) noexcept;

void registerTraceProvider();
void unregisterTraceProvider();

/// Receives the lines of all areas while it lives, one at a time, on the threads that write them. Only one may exist.
class TraceListener {
public:
    using Receiver = std::function<void(TraceArea area, std::string_view line)>;

    explicit TraceListener(Receiver receiver);
    ~TraceListener();
    TraceListener(const TraceListener&) = delete;
    TraceListener& operator=(const TraceListener&) = delete;

private:
    Receiver receiver_;
};

} // namespace qv::plugin

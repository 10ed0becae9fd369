#include <qv/ipf.h>

#ifdef _WIN32

#include <cstdarg>
#include <cstdio>
#include <windows.h>

namespace {

/// An attached debugger, or a monitor of the session's debugger output.
bool someoneListens()
{
    if (IsDebuggerPresent())
        return true;
    const HANDLE monitor = OpenEventW(SYNCHRONIZE, FALSE, L"DBWIN_BUFFER_READY");
    if (monitor)
        CloseHandle(monitor);
    return monitor != nullptr;
}

} // namespace

// Every message raises a structured exception. That is wasted when nobody listens, and Wine under CPU emulation does
// not always survive it.
void qv_ipf_debug_print(const char* format, ...)
{
    if (!format || !someoneListens())
        return;
    char text[512] = "";
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    OutputDebugStringA(text);
}

#else

// Only Windows has a debugger output.
void qv_ipf_debug_print(const char*, ...) {}

#endif

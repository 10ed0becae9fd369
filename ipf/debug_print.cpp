/*
 * Formats a printf-style message into a 512-byte buffer for the Windows debugger; text beyond 511
 * characters is cut off.
 */
#include <qv/ipf.h>

#ifdef _WIN32

#include <cstdarg>
#include <cstdio>
#include <windows.h>

void qv_ipf_debug_print(const char* format, ...)
{
    if (!format)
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

/*
 * Turns failed COM results into exceptions and brackets the use of COM and Media Foundation.
 */
#include "sim/windows/com.h"

#include <cstdio>

namespace sim {

void check(HRESULT result, const char* what)
{
    if (SUCCEEDED(result))
        return;
    char message[200];
    // A longer text is cut to 199 characters.
    std::snprintf(message, sizeof message, "%s failed with 0x%08lX", what, result);
    throw std::runtime_error(message);
}

GUID guid(const wchar_t* text)
{
    GUID parsed{};
    check(IIDFromString(text, &parsed), "IIDFromString");
    return parsed;
}

Platform::Platform()
{
    check(CoInitializeEx(nullptr, COINIT_MULTITHREADED), "CoInitializeEx");
    check(MFStartup(MF_VERSION, MFSTARTUP_FULL), "MFStartup");
}

Platform::~Platform()
{
    // Shut down in reverse order of the start.
    MFShutdown();
    CoUninitialize();
}

} // namespace sim

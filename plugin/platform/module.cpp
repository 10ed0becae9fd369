#include "plugin/platform/module.h"

#include <atomic>

/// The linker places this symbol at the start of the image, and that address is the module's handle.
extern "C" IMAGE_DOS_HEADER __ImageBase;

namespace qv::plugin {
namespace {

std::atomic<long> lockCount{0};

std::string findTuningFolder()
{
    char path[MAX_PATH] = {};
    if (const UINT length = GetSystemWow64DirectoryA(path, MAX_PATH))
        return length < MAX_PATH - 1 ? std::string(path) + '\\' : std::string();
    if (GetLastError() != ERROR_CALL_NOT_IMPLEMENTED)
        return {};

    const DWORD length = GetModuleFileNameA(moduleHandle(), path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return {};
    // In a double-byte code page the second half of a character can look like a backslash.
    char* fileName = path;
    for (char* letter = path; *letter; letter = CharNextA(letter)) {
        if (*letter == '\\')
            fileName = letter + 1;
    }
    return {path, fileName};
}

} // namespace

HMODULE moduleHandle()
{
    return reinterpret_cast<HMODULE>(&__ImageBase);
}

std::wstring modulePath()
{
    wchar_t path[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameW(moduleHandle(), path, MAX_PATH);
    return {path, length < MAX_PATH ? length : 0};
}

const std::string& tuningFolder()
{
    static const std::string folder = findTuningFolder();
    return folder;
}

void ModuleLock::acquire()
{
    ++lockCount;
}

void ModuleLock::release()
{
    --lockCount;
}

long ModuleLock::count()
{
    return lockCount;
}

} // namespace qv::plugin

// What belongs to the module as a whole: its handle, its folders and the count that keeps it loaded.
#pragma once

#include <windows.h>

#include <string>

namespace qv::plugin {

/// The module that this code is linked into. Its resources are loaded through this handle.
HMODULE moduleHandle();

/// The module's full path; empty when it cannot be found.
std::wstring modulePath();

/// Where tuning files lie, with a closing backslash: the WOW64 folder, or the module's on a system without one.
/// Empty when neither can be found. No file may be opened then, for a bare name would reach the current folder.
const std::string& tuningFolder();

/// COM does not unload the module while one of these lives.
class ModuleLock {
public:
    ModuleLock() { acquire(); }
    ~ModuleLock() { release(); }
    ModuleLock(const ModuleLock&) = delete;
    ModuleLock& operator=(const ModuleLock&) = delete;

    static void acquire();
    static void release();
    static long count();
};

} // namespace qv::plugin

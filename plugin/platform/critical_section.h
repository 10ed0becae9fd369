#pragma once

#include <windows.h>

#include <mutex>

namespace qv::plugin {

/// A lock that the thread which holds it may take again.
class CriticalSection {
public:
    CriticalSection() { InitializeCriticalSection(&section_); }
    ~CriticalSection() { DeleteCriticalSection(&section_); }
    CriticalSection(const CriticalSection&) = delete;
    CriticalSection& operator=(const CriticalSection&) = delete;

    void lock() { EnterCriticalSection(&section_); }
    void unlock() { LeaveCriticalSection(&section_); }
    bool isHeldByThisThread() const { return section_.OwningThread == ULongToHandle(GetCurrentThreadId()); }

private:
    CRITICAL_SECTION section_;
};

using ScopedLock = std::lock_guard<CriticalSection>;

} // namespace qv::plugin

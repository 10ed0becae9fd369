// Counts what a module holds of the C heap, by taking the place of its imports of malloc and its relatives.
// The plug-in links its C++ run-time statically, so operator new is counted too.
#pragma once

#include <windows.h>

#include <cstdint>
#include <map>

namespace sim {

struct HeapUse {
    std::int32_t blocks = 0;
    std::int32_t bytes = 0;
};

/// One at a time in a process.
class HeapWatch {
public:
    explicit HeapWatch(HMODULE module);
    ~HeapWatch();
    HeapWatch(const HeapWatch&) = delete;
    HeapWatch& operator=(const HeapWatch&) = delete;

    /// What has been allocated since the watch began, less what has been freed.
    HeapUse live() const;

private:
    std::map<void**, void*> replaced_;
};

} // namespace sim

/*
 * Puts counting wrappers into a module's import slots for malloc, calloc, realloc and free, and
 * restores the earlier functions on destruction. The wrappers all go through count, which adds or
 * takes off a block and its size in two process-wide atomics that live reads.
 */
#include "sim/windows/heap_watch.h"

#include "sim/windows/module_image.h"

#include <malloc.h>

#include <atomic>
#include <cstdlib>

namespace sim {
namespace {

std::atomic<std::int32_t> liveBlocks;
std::atomic<std::int32_t> liveBytes;

/// The module and this program share the system's C library, and with it the heap.
void* count(void* block, std::int32_t sign)
{
    if (block) {
        liveBlocks += sign;
        liveBytes += sign * static_cast<std::int32_t>(_msize(block));
    }
    return block;
}

void* countedMalloc(std::size_t size)
{
    return count(std::malloc(size), 1);
}

void* countedCalloc(std::size_t elements, std::size_t size)
{
    return count(std::calloc(elements, size), 1);
}

void* countedRealloc(void* block, std::size_t size)
{
    // The old block is taken off first, because its size cannot be read once realloc has freed it.
    // A failed realloc leaves it allocated, so it is counted again; with size 0 a null result
    // means that it was freed.
    void* const moved = std::realloc(count(block, -1), size);
    if (!moved && size != 0)
        count(block, 1);
    return count(moved, 1);
}

void countedFree(void* block)
{
    std::free(count(block, -1));
}

} // namespace

HeapWatch::HeapWatch(HMODULE module)
{
    // Blocks from before the watch are not counted, so freeing them during it can take the totals
    // below zero.
    liveBlocks = liveBytes = 0;
    const auto replace = [&](const char* name, auto* function) {
        void** slot = importSlot(module, name);
        replaced_[slot] = exchangeSlot(slot, reinterpret_cast<void*>(function));
    };
    replace("malloc", countedMalloc);
    replace("calloc", countedCalloc);
    replace("realloc", countedRealloc);
    replace("free", countedFree);
}

HeapWatch::~HeapWatch()
{
    for (const auto& [slot, function] : replaced_)
        exchangeSlot(slot, function);
}

HeapUse HeapWatch::live() const
{
    return {liveBlocks, liveBytes};
}

} // namespace sim

#include "tests/support/allocations.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<std::size_t> allocations;
}

std::size_t qv::test::allocationCount()
{
    return allocations;
}

#ifdef QV_ADDRESS_SANITIZER

extern "C" void __sanitizer_malloc_hook(const volatile void*, std::size_t)
{
    ++allocations;
}

#else

// The linker sends the program's calls here (--wrap).
extern "C" {
void* __real_malloc(std::size_t size);
void* __real_calloc(std::size_t count, std::size_t size);
void* __real_realloc(void* block, std::size_t size);

void* __wrap_malloc(std::size_t size)
{
    ++allocations;
    return __real_malloc(size);
}

void* __wrap_calloc(std::size_t count, std::size_t size)
{
    ++allocations;
    return __real_calloc(count, size);
}

void* __wrap_realloc(void* block, std::size_t size)
{
    ++allocations;
    return __real_realloc(block, size);
}
}

// A shared C++ run-time is beyond the linker's reach, so operator new is replaced as well.
void* operator new(std::size_t size)
{
    if (void* block = std::malloc(size ? size : 1))
        return block;
    throw std::bad_alloc();
}

void operator delete(void* block) noexcept
{
    std::free(block);
}

void operator delete(void* block, std::size_t) noexcept
{
    std::free(block);
}

#endif

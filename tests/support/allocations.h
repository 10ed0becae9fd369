// Counts heap allocations, to prove that a frame makes none.
#pragma once

#include <cstddef>

namespace qv::test {

/// Calls of malloc, calloc, realloc and operator new in this program so far.
std::size_t allocationCount();

template <typename Body>
std::size_t allocationsDuring(Body&& body)
{
    const std::size_t before = allocationCount();
    body();
    return allocationCount() - before;
}

} // namespace qv::test

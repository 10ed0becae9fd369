// Aligned work memory for the KPL primitives.
#pragma once

#include "kpl/memory.h"

#include <new>

namespace qv::hdr {

using WorkVector = KplBuffer<float>;

/// Not initialised. Throws std::bad_alloc.
inline WorkVector makeWorkVector(int length)
{
    WorkVector vector(kplVecAllocFloats(length));
    if (!vector)
        throw std::bad_alloc();
    return vector;
}

} // namespace qv::hdr

// Blocks that start on a 64-byte boundary, and images whose rows all do. Failure is a null pointer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace qv {

/// Where KPL's memory comes from.
struct KplAllocatorHooks {
    void* (*allocate)(std::size_t size);
    void* (*allocateZeroed)(std::size_t count, std::size_t size);
    void* (*reallocate)(void* block, std::size_t size);
    void (*release)(void* block);
};
extern const KplAllocatorHooks kplAllocatorHooks;

/// `alignment` is a power of two.
constexpr std::uint32_t kplAlignUp(std::uint32_t value, std::uint32_t alignment)
{
    return (value + alignment - 1) & ~(alignment - 1);
}

/// Null for a size below 1.
void* kplBlockAlloc(std::int32_t size);
float* kplVecAllocFloats(std::int32_t length);

/// These write the row step, which is 0 for an empty image or a row too long to describe.
std::uint8_t* kplImageAllocBytes(std::int32_t width, std::int32_t height, std::int32_t* step);
float* kplImageAllocFloats(std::int32_t width, std::int32_t height, std::int32_t* step);

/// One operation under three names. Null is accepted.
void kplBlockRelease(void* block);
void kplVecRelease(void* vector);
void kplImageRelease(void* image);

struct KplRelease {
    void operator()(void* block) const { kplBlockRelease(block); }
};

/// Owns what one of the allocators returned.
template <typename Element>
using KplBuffer = std::unique_ptr<Element[], KplRelease>;

} // namespace qv

#include "kpl/memory.h"

#include <cstdlib>
#include <limits>

namespace qv {
namespace {

constexpr std::size_t kAlignment = 64;
constexpr std::int64_t kLargestSize = std::numeric_limits<std::int32_t>::max();

/// Sizes are worked out in 64 bits: in 32 a large request would wrap round and be given a short block.
void* allocateIfItFits(std::int64_t size)
{
    return size < 1 || size > kLargestSize ? nullptr : kplBlockAlloc(static_cast<std::int32_t>(size));
}

void* allocateImage(std::int32_t width, std::int32_t height, std::int64_t elementSize, std::int32_t* step)
{
    if (!step)
        return nullptr;
    const std::int64_t rowBytes = (width * elementSize + std::int64_t{kAlignment - 1}) & -std::int64_t{kAlignment};
    const bool describable = width > 0 && height > 0 && rowBytes <= kLargestSize;
    *step = describable ? static_cast<std::int32_t>(rowBytes) : 0;
    return allocateIfItFits(std::int64_t{*step} * height);
}

} // namespace

const KplAllocatorHooks kplAllocatorHooks = {std::malloc, std::calloc, std::realloc, std::free};

// The allocator's own address is kept in the pointer just below the block: a pointer-wide word, since a 32-bit one
// would lose half of a 64-bit address.
void* kplBlockAlloc(std::int32_t size)
{
    if (size < 1)
        return nullptr;
    const auto wanted = static_cast<std::size_t>(size);
    std::size_t room = wanted + kAlignment;
    void* const raw = kplAllocatorHooks.allocate(room + sizeof(void*));
    if (!raw)
        return nullptr;
    void* block = static_cast<std::byte*>(raw) + sizeof(void*);
    std::align(kAlignment, wanted, block, room);
    static_cast<void**>(block)[-1] = raw;
    return block;
}

float* kplVecAllocFloats(std::int32_t length)
{
    return static_cast<float*>(allocateIfItFits(length * std::int64_t{sizeof(float)}));
}

std::uint8_t* kplImageAllocBytes(std::int32_t width, std::int32_t height, std::int32_t* step)
{
    return static_cast<std::uint8_t*>(allocateImage(width, height, 1, step));
}

float* kplImageAllocFloats(std::int32_t width, std::int32_t height, std::int32_t* step)
{
    return static_cast<float*>(allocateImage(width, height, sizeof(float), step));
}

void kplBlockRelease(void* block)
{
    if (block)
        kplAllocatorHooks.release(static_cast<void**>(block)[-1]);
}

void kplVecRelease(void* vector)
{
    kplBlockRelease(vector);
}

void kplImageRelease(void* image)
{
    kplBlockRelease(image);
}

} // namespace qv

// Copies and fills of plain memory. Ordinary stores to a block larger than the cache would evict everything else from
// it, so such a block is streamed past the cache. Nothing here checks its arguments or needs them aligned.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qv {

void kplCopyBytesCore(const void* source, void* destination, std::size_t size);
void kplFill32Core(std::uint32_t value, void* destination, std::size_t count);
void kplZeroBytesCore(void* destination, std::size_t size);

namespace kpl {

enum class Stores { Cached, Streamed };

/// The stores for a block of `size` bytes, given the result of blockCacheSize().
Stores storesForCopy(std::size_t size, std::uint32_t cacheSize);
Stores storesForFill(std::size_t size, std::uint32_t cacheSize);
Stores storesForZero(std::size_t size, std::uint32_t cacheSize);

void copyBytes(const void* source, void* destination, std::size_t size, Stores stores);

/// Repeats the four bytes of `pattern` over `size` bytes.
void fillBytes(std::uint32_t pattern, void* destination, std::size_t size, Stores stores);

} // namespace kpl
} // namespace qv

/*
 * Copies and fills memory, either with ordinary stores or with streaming ones that bypass the
 * cache. The entry points get the cache size, let a rule for copy, fill or zero pick the kind of
 * store, and pass that choice on. Zeroing is a fill with a pattern of 0. Without SSE2 both choices
 * end in the same ordinary stores.
 */
#include "kpl/blocks.h"

#include "kpl/cache.h"

#include <algorithm>
#include <bit>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace qv::kpl {
namespace {

// Blocks up to these sizes, 128 KiB, 1 MiB and 512 KiB, use ordinary stores however small the
// cache is.
constexpr std::size_t kLargestCachedCopy = 0x20000;
constexpr std::size_t kLargestCachedFill = 0x100000;
constexpr std::size_t kLargestCachedZero = 0x80000;

Stores streamedIf(bool condition)
{
    return condition ? Stores::Streamed : Stores::Cached;
}

void fillCached(std::uint32_t pattern, std::byte* destination, std::size_t size)
{
    // Written through memcpy because the destination need not be aligned. For 10 bytes there are 2
    // whole words, and the last 2 bytes are the first two of the pattern as it lies in memory.
    const std::size_t words = size / sizeof pattern;
    for (std::size_t i = 0; i < words; ++i)
        std::memcpy(destination + i * sizeof pattern, &pattern, sizeof pattern);
    std::memcpy(destination + words * sizeof pattern, &pattern, size % sizeof pattern);
}

#ifdef __SSE2__

/// The part of a block that whole, aligned 16-byte stores cover, as offsets into it.
struct AlignedPart {
    // Must stay declared before `end`, whose initialiser uses it.
    std::size_t begin;
    std::size_t end;

    // The negated address modulo 16 is the distance to the next boundary. For an address ending in
    // 5 and a size of 100, begin is 11 and end is 100 - 89 % 16 = 91, which leaves 80 bytes or 5
    // stores. A block that ends before the boundary gets an empty part at its end.
    AlignedPart(const void* block, std::size_t size)
        : begin(std::min<std::size_t>(size, -reinterpret_cast<std::uintptr_t>(block) % sizeof(__m128i))),
          end(size - (size - begin) % sizeof(__m128i))
    {
    }
};

void copyStreamed(const std::byte* source, std::byte* destination, std::size_t size)
{
    // Each chunk is fetched before it is written, so that the loads do not compete with the streaming stores.
    constexpr std::size_t kChunk = 0x40000;
    constexpr std::size_t kFetchStep = 32;

    // Streaming stores need an aligned destination. The source may then be off by any amount,
    // hence the unaligned loads.
    const AlignedPart aligned(destination, size);
    std::memcpy(destination, source, aligned.begin);
    for (std::size_t chunk = aligned.begin; chunk < aligned.end; chunk += kChunk) {
        const std::size_t chunkEnd = std::min(aligned.end, chunk + kChunk);
        for (std::size_t at = chunk; at < chunkEnd; at += kFetchStep)
            __builtin_prefetch(source + at);
        for (std::size_t at = chunk; at < chunkEnd; at += sizeof(__m128i)) {
            _mm_stream_si128(reinterpret_cast<__m128i*>(destination + at),
                             _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + at)));
        }
    }
    // Streaming stores are weakly ordered. Without the fence, another thread could see a later
    // "done" flag before the data.
    _mm_sfence();
    std::memcpy(destination + aligned.end, source + aligned.end, size - aligned.end);
}

void fillStreamed(std::uint32_t pattern, std::byte* destination, std::size_t size)
{
    const AlignedPart aligned(destination, size);
    fillCached(pattern, destination, aligned.begin);
    // The head may have stopped in the middle of a pattern, so the pattern is turned to go on from
    // there. After 3 bytes of 0x44332211, stored as 11 22 33 44, the next byte is 44, and the
    // rotation by 24 gives 0x33221144.
    const std::uint32_t continued = std::rotr(pattern, static_cast<int>(8 * (aligned.begin % sizeof pattern)));
    const __m128i wide = _mm_set1_epi32(std::bit_cast<int>(continued));
    for (std::size_t at = aligned.begin; at < aligned.end; at += sizeof wide)
        _mm_stream_si128(reinterpret_cast<__m128i*>(destination + at), wide);
    _mm_sfence();
    // The aligned part is a multiple of 16 bytes, so the turned pattern is still in step here.
    fillCached(continued, destination + aligned.end, size - aligned.end);
}

#else

constexpr auto fillStreamed = fillCached;

void copyStreamed(const std::byte* source, std::byte* destination, std::size_t size)
{
    std::memcpy(destination, source, size);
}

#endif

} // namespace

// A copy occupies the cache twice: with its source and with its destination.
Stores storesForCopy(std::size_t size, std::uint32_t cacheSize)
{
    // With a cache of 8 MiB, copies are streamed from 4 MiB on. A cache size of 0 means unknown or
    // too small, and rules streaming out.
    return streamedIf(size > kLargestCachedCopy && cacheSize > 0 && size >= cacheSize / 2);
}

Stores storesForFill(std::size_t size, std::uint32_t cacheSize)
{
    // A fill of exactly the cache's size is still cached, whereas zeroing is streamed from that
    // size on.
    return streamedIf(size > kLargestCachedFill && cacheSize > 0 && size > cacheSize);
}

Stores storesForZero(std::size_t size, std::uint32_t cacheSize)
{
    return streamedIf(size > kLargestCachedZero && cacheSize > 0 && size >= cacheSize);
}

void copyBytes(const void* source, void* destination, std::size_t size, Stores stores)
{
    // The blocks must not overlap: memcpy forbids it, and the streamed copy would read bytes that
    // it has already replaced.
    if (stores == Stores::Streamed)
        copyStreamed(static_cast<const std::byte*>(source), static_cast<std::byte*>(destination), size);
    else
        std::memcpy(destination, source, size);
}

void fillBytes(std::uint32_t pattern, void* destination, std::size_t size, Stores stores)
{
    if (stores == Stores::Streamed)
        fillStreamed(pattern, static_cast<std::byte*>(destination), size);
    else
        fillCached(pattern, static_cast<std::byte*>(destination), size);
}

} // namespace qv::kpl

namespace qv {

void kplCopyBytesCore(const void* source, void* destination, std::size_t size)
{
    kpl::copyBytes(source, destination, size, kpl::storesForCopy(size, kpl::blockCacheSize()));
}

void kplFill32Core(std::uint32_t value, void* destination, std::size_t count)
{
    // The count is in 32-bit values, while the rules and the fill work in bytes.
    const std::size_t size = count * sizeof value;
    kpl::fillBytes(value, destination, size, kpl::storesForFill(size, kpl::blockCacheSize()));
}

void kplZeroBytesCore(void* destination, std::size_t size)
{
    kpl::fillBytes(0, destination, size, kpl::storesForZero(size, kpl::blockCacheSize()));
}

} // namespace qv

/*
 * Finds the size of the processor's largest data or unified cache through CPUID, in two ways: from
 * the descriptor bytes of leaf 2 or the parameters of leaf 4. queryCache prefers leaf 4 and
 * reports a status with the size. blockCacheSize, which steers the copies and fills, goes by the
 * descriptors alone and turns small or unknown sizes into 0. The variants that take a Cpuid work
 * on whatever answers it gives; the public ones ask the real processor once and keep the result.
 */
#include "kpl/cache.h"

#include <algorithm>
#include <array>
#include <bitset>
#include <limits>

#if defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>
#endif

namespace qv::kpl {
namespace {

constexpr std::uint32_t kHighestLeaf = 0;
constexpr std::uint32_t kDescriptorLeaf = 2;
constexpr std::uint32_t kCacheParameterLeaf = 4;
constexpr std::uint32_t kKibibyte = 1024;
constexpr std::uint32_t kSmallestBlockCache = 512 * kKibibyte;

struct DescribedCache {
    std::uint32_t kibibytes;
    std::array<std::uint8_t, 9> descriptors; ///< padded with 0, which describes nothing
};

// The search stops at the first row with a match, so the rows must stay in descending order of
// size.
constexpr DescribedCache kLargestFirst[] = {
    {24576, {0xEC}},
    {18432, {0xEB}},
    {16384, {0x4D}},
    {12288, {0xEA, 0x4C}},
    {8192, {0xE4, 0xDE, 0x4B, 0x47}},
    {6144, {0x4E, 0x4A}},
    {4096, {0xE3, 0xDD, 0xD8, 0x49, 0x29, 0x46}},
    {3072, {0x48}},
    {2048, {0xE2, 0xDC, 0xD7, 0xD2, 0x25, 0x7D, 0x85, 0x45}},
    {1024, {0xD6, 0xD1, 0x23, 0x87, 0x7C, 0x78, 0x84, 0x44}},
    {512, {0xD0, 0x22, 0x7B, 0x80, 0x86, 0x3E, 0x7F, 0x83, 0x43}},
    {384, {0x3D}},
    {256, {0x21, 0x7A, 0x82, 0x3C, 0x3F, 0x42}},
    {192, {0x3A}},
    {128, {0x79, 0x39, 0x3B, 0x41}},
};

/// All zero for a leaf that the processor lacks, and on a processor without CPUID.
CpuidRegisters thisProcessor([[maybe_unused]] std::uint32_t leaf, [[maybe_unused]] std::uint32_t subLeaf)
{
    CpuidRegisters answer;
#if defined(__i386__) || defined(__x86_64__)
    // For a leaf above the highest supported one this call writes nothing, and the registers keep
    // their initial values.
    __get_cpuid_count(leaf, subLeaf, &answer.eax, &answer.ebx, &answer.ecx, &answer.edx);
#endif
    return answer;
}

std::uint32_t sizeFromDescriptors(const Cpuid& cpuid)
{
    constexpr std::uint32_t kRoundsMask = 0xFF;
    constexpr std::uint32_t kHoldsNoDescriptors = 1U << 31;

    const CpuidRegisters answer = cpuid(kDescriptorLeaf, 0);
    // The low byte of eax is a count of rounds, not a descriptor. An answer that needs more than
    // one round, or an all-zero one, is given up on.
    if ((answer.eax & kRoundsMask) != 1)
        return 0;
    std::bitset<256> present;
    for (std::uint32_t bytes : {answer.eax & ~kRoundsMask, answer.ebx, answer.ecx, answer.edx}) {
        // A set top bit means that the register holds no descriptors. Otherwise its bytes are
        // taken from the lowest up: 0x7D002C marks 2C, 00 and 7D, and 7D stands for 2 MiB.
        for (bytes = bytes & kHoldsNoDescriptors ? 0 : bytes; bytes != 0; bytes >>= 8)
            present.set(bytes & 0xFF);
    }
    // A zero byte between others has marked 0 as present. Left in, it would match the padding of
    // the first row, and the answer would be 24 MiB.
    present.reset(0);
    for (const DescribedCache& cache : kLargestFirst) {
        if (std::ranges::any_of(cache.descriptors, [&](std::uint8_t descriptor) { return present.test(descriptor); }))
            return cache.kibibytes * kKibibyte;
    }
    return 0;
}

std::uint32_t sizeFromParameters(const Cpuid& cpuid)
{
    constexpr std::uint32_t kMostCaches = 32;
    constexpr std::uint32_t kNoMoreCaches = 0;
    constexpr std::uint32_t kInstructionCache = 2;

    std::uint32_t largest = 0;
    // The limit ends the loop even if the answers never report the end of the list.
    for (std::uint32_t index = 0; index < kMostCaches; ++index) {
        const CpuidRegisters cache = cpuid(kCacheParameterLeaf, index);
        const std::uint32_t type = cache.eax & 0x1F;
        if (type == kNoMoreCaches)
            break;
        // Instruction caches hold no data, so their size says nothing about copies and fills.
        if (type == kInstructionCache)
            continue;
        // The fields hold one less than the value. Fields of 15, 0, 63 and 8191 mean 16 ways * 1
        // partition * 64 bytes * 8192 sets = 8 MiB.
        const std::uint32_t ways = (cache.ebx >> 22) + 1;
        const std::uint32_t partitions = (cache.ebx >> 12 & 0x3FF) + 1;
        const std::uint32_t lineSize = (cache.ebx & 0xFFF) + 1;
        const std::uint32_t sets = cache.ecx + 1;
        largest = std::max(largest, ways * partitions * lineSize * sets);
    }
    return largest;
}

} // namespace

CacheAnswer queryCache(const Cpuid& cpuid)
{
    // Without leaf 2 there is nothing to ask. The size is then the largest number, so the status
    // has to be looked at first.
    const std::uint32_t highestLeaf = cpuid(kHighestLeaf, 0).eax;
    if (highestLeaf < kDescriptorLeaf)
        return {kplStsNotSupportedCpu, std::numeric_limits<std::uint32_t>::max()};
    // There is no second try: if leaf 4 exists but lists no cache, the size counts as unknown.
    const std::uint32_t size =
        highestLeaf >= kCacheParameterLeaf ? sizeFromParameters(cpuid) : sizeFromDescriptors(cpuid);
    return {size > 0 ? kplStsNoErr : kplStsUnknownCacheSize, size};
}

std::uint32_t blockCacheSize(const Cpuid& cpuid)
{
    const std::uint32_t size = cpuid(kHighestLeaf, 0).eax >= kDescriptorLeaf ? sizeFromDescriptors(cpuid) : 0;
    // Below 512 KiB the answer is 0, which the choice of stores takes as "do not stream".
    return size >= kSmallestBlockCache ? size : 0;
}

std::uint32_t blockCacheSize()
{
    // Initialised on the first call, and by one thread even if several arrive together.
    static const std::uint32_t size = blockCacheSize(thisProcessor);
    return size;
}

} // namespace qv::kpl

qv::KplResultCode qv::kplQueryCacheSize(std::uint32_t* size)
{
    if (!size)
        return kplStsNullPtrErr;
    // The size is written whatever the status, so a caller gets the largest number or 0 along with
    // a failure.
    static const kpl::CacheAnswer answer = kpl::queryCache(kpl::thisProcessor);
    *size = answer.size;
    return answer.status;
}

/*
 * Calls the kpl functions on small inputs with results worked out by hand, and compares values,
 * status codes and the bytes that must stay untouched. It goes from allocation and argument checks
 * through vector and image arithmetic to corner mapping, and ends with the cache query and the
 * choice between cached and streamed stores. Image steps are in bytes: two floats in a row with a
 * step of 12 leave one float of padding. The cache query gets a made-up cpuid function, so its
 * results do not depend on the machine. The tests share no state.
 */
#include "kpl/blocks.h"
#include "kpl/cache.h"
#include "kpl/image.h"
#include "kpl/memory.h"
#include "kpl/quadrangle.h"
#include "kpl/vector.h"
#include "sim/support/random.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstring>
#include <numeric>
#include <vector>

namespace qv {
namespace {

using Floats = std::vector<float>;
using Ints = std::vector<std::int32_t>;
using kpl::Stores;

constexpr std::uint32_t kMebibyte = 1 << 20;

TEST(KplMemory, BlocksAndRowsAreAlignedAndWhole)
{
    // The sizes lie around the alignment of 64. Writing each block in full lets a sanitizer see
    // one that is too short.
    for (int size : {1, 63, 64, 1000}) {
        const KplBuffer<char> block(static_cast<char*>(kplBlockAlloc(size)));
        ASSERT_TRUE(block);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block.get()) % 64, 0U);
        // The pointer below the block is what the allocator gave, at most 64 bytes and a pointer further down.
        const auto* const raw = static_cast<const char*>(reinterpret_cast<void* const*>(block.get())[-1]);
        EXPECT_LE(raw + sizeof(void*), block.get());
        // With pointers of 8 bytes the distance is at most 8 + 63 = 71: the room for the pointer,
        // then the way to the next multiple of 64.
        EXPECT_LT(block.get(), raw + 64 + sizeof(void*));
        std::memset(block.get(), 1, size);
    }
    int step = 0;
    const KplBuffer<float> image(kplImageAllocFloats(17, 2, &step));
    // A row of 17 floats has 68 bytes and is rounded up to 128, so the two rows own 256 bytes,
    // padding included.
    EXPECT_EQ(step, 128);
    std::memset(image.get(), 1, 256);
}

TEST(KplMemory, EmptyAndOverflowingSizesGiveNull)
{
    EXPECT_FALSE(kplBlockAlloc(0));
    EXPECT_FALSE(kplVecAllocFloats(-5));
    // In 32 bits the byte count (2^30 + 1) * 4 would wrap to 4, and a far too small block would be
    // returned as if all were well.
    EXPECT_FALSE(kplVecAllocFloats((1 << 30) + 1));
    int step = -1;
    // 65536 * 65537 wraps to 65536 in 32 bits. The step is still reported, since the row alone is
    // valid; it starts at -1 so that the write can be seen.
    EXPECT_FALSE(kplImageAllocBytes(65536, 65537, &step));
    EXPECT_EQ(step, 65536);
    EXPECT_FALSE(kplImageAllocFloats(INT_MAX, 1, &step));
    EXPECT_FALSE(kplImageAllocFloats(0, 5, &step));
    EXPECT_EQ(step, 0);
    EXPECT_FALSE(kplImageAllocBytes(1, 1, nullptr));
}

TEST(KplStatus, TheFirstFailingCheckDecidesAndNothingIsWritten)
{
    float values[4] = {1, 2, 3, 4};
    std::int32_t counts[2] = {7, 7};
    const std::uint8_t pixel = 0;
    // The calls run while this array is built. Most have several faults at once, and the expected
    // code shows which check comes first: null, then size, then step, then the value. The
    // kplImageDivConstInPlace calls remove one fault at a time until the divisor is left, where
    // -0.0 counts as zero too.
    const std::pair<KplResultCode, KplResultCode> cases[] = {
        {kplVecTotalFloats(values, 0, nullptr, 2), kplStsNullPtrErr},
        {kplVecTotalFloats(values, 0, values, 2), kplStsSizeErr},
        {kplVecScaleInPlace(0, nullptr, 0), kplStsNullPtrErr},
        {kplVecProduct(values, nullptr, values, 4), kplStsNullPtrErr},
        {kplVecSortLowToHigh(values, -1), kplStsSizeErr},
        {kplImageDivConstInPlace(0, nullptr, 0, 0, 0), kplStsNullPtrErr},
        {kplImageDivConstInPlace(0, values, 0, 2, 0), kplStsSizeErr},
        {kplImageDivConstInPlace(0, values, 0, 2, 2), kplStsStepErr},
        {kplImageDivConstInPlace(-0.0F, values, 8, 2, 2), kplStsDivByZeroErr},
        {kplImageSquare(values, 8, values, 0, 2, 2), kplStsStepErr},
        {kplImageDivideInPlace(values, -8, values, 8, 2, 2), kplStsStepErr},
        {kplImageReplaceOutsideBand(values, 8, values, 0, 2, 2, 1, 0, 0, 0), kplStsStepErr},
        {kplImageReplaceOutsideBand(values, 8, values, 8, 2, 2, 1, 0, 0, 0), kplStsThresholdErr},
        {kplImageHistogramEvenBytes(&pixel, 0, 1, 1, counts, counts, 1, 0, 9), kplStsStepErr},
        {kplImageHistogramEvenBytes(&pixel, 1, 1, 1, counts, counts, 1, 0, 9), kplStsHistoNofLevelsErr},
        {kplRectCornersAffine(-1, 0, 5, 5, nullptr, nullptr), kplStsSizeErr},
        {kplQueryCacheSize(nullptr), kplStsNullPtrErr},
    };
    // Comparing the texts makes a failure show the meaning of both codes instead of two numbers.
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_STREQ(kplStatusText(cases[i].first), kplStatusText(cases[i].second)) << "case " << i;
    EXPECT_EQ(Floats(values, values + 4), (Floats{1, 2, 3, 4}));
    EXPECT_EQ(counts[0], 7);
}

TEST(KplVector, ArithmeticCarriesThroughAChain)
{
    Floats values = {1, 2, 8, 9, 5};
    Floats other(5);
    kplVecSubConstInPlace(5, values.data(), 5);
    kplVecAbsInPlace(values.data(), 5);
    kplVecSquare(values.data(), other.data(), 5);
    kplVecAccumulate(values.data(), other.data(), 5);
    // Minus 5 and without sign the values are 4, 3, 3, 4, 0. Their squares 16, 9, 9, 16, 0 plus
    // the values themselves give this.
    EXPECT_EQ(other, (Floats{20, 12, 12, 20, 0}));
    kplVecProduct(values.data(), other.data(), other.data(), 5);
    kplVecScaleInPlace(0.5F, other.data(), 5);
    // The product, halved, is 40, 18, 18, 40, 0. Squaring and taking the root must return exactly
    // that, as the squares 1600 and 324 are exact in single precision.
    kplVecSquareInPlace(other.data(), 5);
    EXPECT_EQ(kplVecSquareRootInPlace(other.data(), 5), kplStsNoErr);
    kplVecCopyFloats(other.data(), values.data(), 5);
    EXPECT_EQ(values, (Floats{40, 18, 18, 40, 0}));
}

TEST(KplVector, SpecialValues)
{
    Floats values = {4, -1, INFINITY};
    // A negative element gives a warning and not a stop: it becomes NaN, and the other elements
    // are still computed.
    EXPECT_EQ(kplVecSquareRootInPlace(values.data(), 3), kplStsSqrtNegArg);
    EXPECT_EQ(values[0], 2);
    EXPECT_TRUE(std::isnan(values[1]));
    // Scaling by zero has to store plain zeros. A real multiplication would keep NaN, turn
    // infinity into NaN, and make -0 of the 2. As -0 equals 0 in a comparison, the sign is checked
    // separately.
    kplVecScaleInPlace(-0.0F, values.data(), 3);
    EXPECT_EQ(values, Floats(3, 0));
    EXPECT_FALSE(std::signbit(values[0]));
}

TEST(KplVector, SumsAndNormsKeepTheirPrecision)
{
    // In single precision every 1 would be lost beside the first element.
    Floats values(40003, 1);
    values.front() = 1e8F;
    // Cancels the first element, so the exact sum is that of the 40003 - 2 = 40001 ones between
    // them. Floats near 1e8 are 8 apart, which is why a single 1 would vanish.
    values.back() = -1e8F;
    float result = 0;
    kplVecTotalFloats(values.data(), 40003, &result, kKplHintAccurate);
    EXPECT_EQ(result, 40001);
    kplVecTotalFloats(values.data() + 1, 40001, &result, kKplHintFast);
    EXPECT_EQ(result, 40001);
    kplVecEuclidLength(values.data() + 1, 121, &result);
    EXPECT_EQ(result, 11);
    // The two temporary vectors live until the end of the statement, so their pointers stay valid
    // during the call.
    kplVecEuclidDistance(Floats{3, 0}.data(), Floats{0, 4}.data(), 2, &result);
    EXPECT_EQ(result, 5);
}

TEST(KplVector, SortPutsNansLast)
{
    // The fixed seed repeats the same input on every run. With 41 possible numbers in 300 draws
    // there are many duplicates.
    sim::Random random(1);
    Floats values;
    Floats numbers;
    for (int i = 0; i < 300; ++i) {
        values.push_back(random.chance(0.3) ? NAN : static_cast<float>(random.integer(-20, 20)));
        if (!std::isnan(values.back()))
            numbers.push_back(values.back());
    }
    kplVecSortLowToHigh(values.data(), 300);
    // Cuts the result to as many elements as there were numbers. A NaN sorted in among them would
    // fail the permutation check, because it equals nothing, not even itself.
    values.resize(numbers.size());
    EXPECT_TRUE(std::ranges::is_sorted(values));
    EXPECT_TRUE(std::ranges::is_permutation(values, numbers));
}

TEST(KplImage, ArithmeticLeavesThePaddingAlone)
{
    Floats padded(6, -7);
    const Floats packed = {1, 2, 3, 4};
    kplImageFillFloats(3, padded.data(), 12, 2, 2);
    kplImageProduct(padded.data(), 12, packed.data(), 8, padded.data(), 12, 2, 2);
    kplImageAddConstInPlace(1, padded.data(), 12, 2, 2);
    kplImageScaleInPlace(8, padded.data(), 12, 2, 2);
    kplImageDivConstInPlace(4, padded.data(), 12, 2, 2);
    // Each 3 is multiplied by 1 to 4, then goes through + 1, * 8 and / 4: the last becomes 12, 13,
    // 104, 26. The -7 at the end of each row is padding and must survive.
    EXPECT_EQ(padded, (Floats{8, 14, -7, 20, 26, -7}));
    // Steps that are not a multiple of a float are rounded down: 11 and 15 work like 8 and 12.
    kplImageSquare(packed.data(), 11, padded.data(), 15, 2, 2);
    EXPECT_EQ(padded, (Floats{1, 4, -7, 9, 16, -7}));
    EXPECT_EQ(kplImageDivideInPlace(packed.data(), 8, padded.data(), 12, 2, 2), kplStsNoErr);
    Floats copy(4);
    kplImageCopyDwords(padded.data(), 12, copy.data(), 8, 2, 2);
    EXPECT_EQ(copy, packed);

    std::array<std::uint8_t, 6> bytes{};
    // A step of 0 is accepted here: all three rows fall on the same five bytes, and the sixth
    // stays untouched.
    EXPECT_EQ(kplImageFillBytes(7, bytes.data(), 0, 5, 3), kplStsNoErr);
    EXPECT_EQ(bytes, (std::array<std::uint8_t, 6>{7, 7, 7, 7, 7, 0}));
}

TEST(KplImage, ZeroDivisorsAndBands)
{
    Floats values = {2, -2, 0, 1};
    // The first argument holds the divisors. A zero divisor gives a warning and the division goes
    // on. The sign of the zero is ignored: 2 / -0 is plus infinity, where the usual rules give
    // minus infinity.
    EXPECT_EQ(kplImageDivideInPlace(Floats{-0.0F, 0, 0, 2}.data(), 8, values.data(), 8, 2, 2), kplStsDivByZero);
    EXPECT_EQ(values[0], INFINITY);
    EXPECT_EQ(values[1], -INFINITY);
    EXPECT_TRUE(std::isnan(values[2]));
    // Both limits are 0.5 and belong to the band, so 0.5 stays. Infinity is above and becomes 9;
    // minus infinity becomes -9, and so does NaN.
    kplImageReplaceOutsideBand(values.data(), 8, values.data(), 8, 2, 2, 0.5F, -9, 0.5F, 9);
    EXPECT_EQ(values, (Floats{9, -9, -9, 0.5F}));
}

TEST(KplImage, HistogramSpacesItsLevelsAndSkipsThePadding)
{
    // Two rows of five pixels with a step of 6; the 1 at the end of each row is padding. From 0 to
    // 10 the three bins are 4, 3 and 3 wide. They count 0 and 3, then 4 and 6, then 7, 9 and 9;
    // the 10 is left out because the upper end is not part of the last bin. Falling levels count
    // nothing. The full int range spans more than a signed 32-bit difference can hold.
    const std::uint8_t pixels[] = {0, 3, 4, 6, 255, 1, 7, 9, 9, 10, 200, 1};
    const struct {
        int lower, upper;
        Ints levels, counts;
    } cases[] = {
        {0, 10, {0, 4, 7, 10}, {2, 2, 3}},
        {10, 0, {10, 6, 3, 0}, {0, 0, 0}},
        {0, -2, {0, 0, 0, 0}, {0, 0, 0}},
        {-200, 400, {-200, 0, 200, 400}, {0, 8, 2}},
        {INT_MIN, INT_MAX, {INT_MIN, -715827883, 715827882, INT_MAX}, {0, 10, 0}},
    };
    for (const auto& expected : cases) {
        Ints levels(4);
        Ints counts(3);
        kplImageHistogramEvenBytes(pixels, 6, 5, 2, counts.data(), levels.data(), 4, expected.lower, expected.upper);
        EXPECT_EQ(levels, expected.levels);
        EXPECT_EQ(counts, expected.counts);
    }
}

TEST(KplQuadrangle, MapsCornersAndJudgesTheShape)
{
    using Corners = std::array<double, 8>;
    Corners corners;
    const double mirror[] = {-1, 0, 99, 0, 1, 0};
    EXPECT_EQ(kplRectCornersAffine(0, 0, 100, 50, corners.data(), mirror), kplStsNoErr);
    // The far corners are at x + width - 1 and y + height - 1, so 99 mirrors to 0 and the bottom
    // row is 49. In a rectangle of one pixel all corners coincide, which is refused.
    EXPECT_EQ(corners, (Corners{99, 0, 0, 0, 0, 49, 99, 49}));
    EXPECT_EQ(kplRectCornersAffine(3, 3, 1, 1, corners.data(), mirror), kplStsCoeffErr);

    const double receding[] = {1, 0, 0, 0, 1, 0, 0.125, 0, 1};
    EXPECT_EQ(kplRectCornersPerspective(0, 2, 9, 5, corners.data(), receding), kplStsNoErr);
    // The divisor is 0.125 * x + 1, which is 2 at the right edge x = 8. There (8, 2) becomes (4,
    // 1) and (8, 6) becomes (4, 3), while the left edge stays.
    EXPECT_EQ(corners, (Corners{0, 2, 4, 1, 4, 3, 0, 6}));
    // The divisor 1 - 0.25 * x goes from 1 at the left edge to -1 at the right, so it passes zero
    // inside the rectangle.
    const double throughHorizon[] = {1, 0, 0, 0, 1, 0, -0.25, 0, 1};
    EXPECT_EQ(kplRectCornersPerspective(0, 2, 9, 5, corners.data(), throughHorizon), kplStsCoeffErr);
    const double zero[9] = {};
    EXPECT_EQ(kplRectCornersPerspective(0, 0, 9, 5, corners.data(), zero), kplStsNoErr);
}

// Answers leaf 4 with one cache per sub-leaf and then with zeros, which end the list, leaf 2 with
// the descriptors, and every other leaf with the highest leaf. It captures by value, so it stays
// usable after the arguments are gone.
kpl::Cpuid processor(std::uint32_t highestLeaf, kpl::CpuidRegisters descriptors,
                     const std::vector<kpl::CpuidRegisters>& caches = {})
{
    return [=](std::uint32_t leaf, std::uint32_t subLeaf) {
        if (leaf == 4)
            return subLeaf < caches.size() ? caches[subLeaf] : kpl::CpuidRegisters{};
        return leaf == 2 ? descriptors : kpl::CpuidRegisters{highestLeaf};
    };
}

TEST(KplCache, ReadsEitherLeaf)
{
    // Leaf 4 stores its counts less one: 8 ways and lines of 64 bytes. With 4096 sets that makes 8
    // * 64 * 4096 = 2 MiB, as in the last case. The entries starting with 2 are instruction caches
    // and do not count, although the first of them would be larger.
    constexpr std::uint32_t kEightWays = 7 << 22 | 63;
    const struct {
        kpl::Cpuid cpuid;
        KplResultCode status;
        std::uint32_t size, blockSize;
    } cases[] = {
        {processor(1, {0x4901}), kplStsNotSupportedCpu, 0xFFFFFFFF, 0},
        {processor(2, {0x7D01, 0x49000000, 0x800000EC}), kplStsNoErr, 4 * kMebibyte, 4 * kMebibyte},
        {processor(3, {1, 0, 0, 0x3D00}), kplStsNoErr, 384 * 1024, 0},
        {processor(2, {0x4902}), kplStsUnknownCacheSize, 0, 0},
        {processor(4, {1}, {{2, kEightWays, 63}}), kplStsUnknownCacheSize, 0, 0},
        {processor(13, {1}, {{2, kEightWays, 65535}, {3, kEightWays, 4095}, {1, kEightWays, 63}}), kplStsNoErr,
         2 * kMebibyte, 0},
    };
    for (const auto& expected : cases) {
        EXPECT_EQ(kpl::queryCache(expected.cpuid).status, expected.status);
        EXPECT_EQ(kpl::queryCache(expected.cpuid).size, expected.size);
        // blockCacheSize has its own expected column, because it can be 0 even where queryCache
        // finds a size.
        EXPECT_EQ(kpl::blockCacheSize(expected.cpuid), expected.blockSize);
    }
}

TEST(KplBlocks, OnlyBlocksThatWouldFlushTheCacheAreStreamed)
{
    EXPECT_EQ(kpl::storesForCopy(8 * kMebibyte, 4 * kMebibyte), Stores::Streamed);
    EXPECT_EQ(kpl::storesForCopy(8 * kMebibyte, 24 * kMebibyte), Stores::Cached);
    // A cache size of 0 means that it is unknown. Every block would exceed it, yet the stores stay
    // cached.
    EXPECT_EQ(kpl::storesForCopy(8 * kMebibyte, 0), Stores::Cached);
    // At exactly the size of the cache a fill is still cached, while zeroing is already streamed.
    EXPECT_EQ(kpl::storesForFill(2 * kMebibyte, 2 * kMebibyte), Stores::Cached);
    EXPECT_EQ(kpl::storesForZero(2 * kMebibyte, 2 * kMebibyte), Stores::Streamed);
}

TEST(KplBlocks, StreamingWritesTheSameBytesAtEveryAlignment)
{
    using Block = std::vector<std::uint8_t>;
    Block source(0x40000 + 100);
    // The bytes count up and wrap every 256, so a copy shifted by a few bytes cannot look right.
    std::iota(source.begin(), source.end(), 1);
    // The offsets cover every position relative to 16 bytes. The sizes go from less than 16 bytes
    // to more than 256 KiB, with odd remainders.
    for (std::size_t offset = 0; offset < 17; ++offset) {
        for (std::size_t size : {3, 16, 77, 0x40000 + 50}) {
            // The spare 40 bytes stay zero in both blocks. As whole blocks are compared, a write
            // before or behind the filled part shows up too.
            Block cached(size + 40);
            Block streamed = cached;
            kpl::fillBytes(0x04030201, &cached[offset], size, Stores::Cached);
            kpl::fillBytes(0x04030201, &streamed[offset], size, Stores::Streamed);
            ASSERT_TRUE(streamed == cached) << offset << " " << size;
            // The pattern starts with its lowest byte at the start of the block, whatever the
            // alignment: for size 77 the last byte is 76 % 4 + 1 = 1.
            ASSERT_EQ(streamed[offset + size - 1], (size - 1) % 4 + 1);
            std::memcpy(&cached[offset], &source[5], size);
            kpl::copyBytes(&source[5], &streamed[offset], size, Stores::Streamed);
            ASSERT_TRUE(streamed == cached) << offset << " " << size;
        }
    }
}

} // namespace
} // namespace qv

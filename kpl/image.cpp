/*
 * Runs fills, copies, float arithmetic and a byte histogram over regions whose rows lie a given
 * number of bytes apart. Public functions validate through check, wrap pointers and steps as Rows,
 * and let forEachRow walk them, directly or through fillRegion, mapRegion or countBytes. Nothing
 * is kept between calls, and an error status comes back before anything is written.
 */
#include "kpl/image.h"

#include "kpl/blocks.h"
#include "kpl/cache.h"
#include "kpl/elementwise.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <functional>
#include <initializer_list>
#include <limits>
#include <numeric>

namespace qv {
namespace {

using kpl::Stores;

constexpr std::uint64_t kLargestCachedFill = 0x80000;
constexpr std::uint64_t kLargestCachedCopy = 0x100000;
constexpr int kByteValues = 256;

// The step counts bytes, whatever the element type, and may be 0 or negative where the caller did
// not test it.
template <typename Byte>
struct Rows {
    Byte* first;
    std::ptrdiff_t step;

    Byte* operator[](int row) const { return first + row * step; }
};

Rows<std::uint8_t> writing(void* first, int step)
{
    return {static_cast<std::uint8_t*>(first), step};
}

Rows<const std::uint8_t> reading(const void* first, int step)
{
    return {static_cast<const std::uint8_t*>(first), step};
}

// Expects sizes that check has passed: a negative width would turn huge on conversion to size_t.
struct Extent {
    std::size_t rowBytes;
    int height;

    Extent(int width, int rows, std::size_t elementSize) : rowBytes(width * elementSize), height(rows) {}
    std::uint64_t bytes() const { return std::uint64_t{rowBytes} * height; }
};

// The first failing group decides the status: pointers, then size, then steps. Without steps the
// last test finds nothing, so a step of 0 gets through. Callers use the result as a condition and
// rely on kplStsNoErr being zero.
KplResultCode check(std::initializer_list<const void*> pointers, int width, int height,
                    std::initializer_list<int> steps = {})
{
    if (std::ranges::find(pointers, nullptr) != pointers.end())
        return kplStsNullPtrErr;
    if (width < 1 || height < 1)
        return kplStsSizeErr;
    return std::ranges::any_of(steps, [](int step) { return step < 1; }) ? kplStsStepErr : kplStsNoErr;
}

/// Calls body(bytes, row of each region...) for every row. Regions without padding count as one long row.
template <typename Body, typename... Regions>
void forEachRow(Extent extent, Body body, Regions... regions)
{
    // Every region must be free of padding, since one call walks them all in lockstep. With 50
    // rows of 100 floats and steps of 400, body runs once with 20000 bytes; if one step is 416, it
    // runs 50 times with 400.
    if ((... && (static_cast<std::size_t>(regions.step) == extent.rowBytes))) {
        body(extent.rowBytes * extent.height, regions.first...);
        return;
    }
    for (int row = 0; row < extent.height; ++row)
        body(extent.rowBytes, regions[row]...);
}

// Sources reach the operation in the order given. An element is read from all of them before its
// result is stored, so a source may be the destination itself with the same step.
template <typename Operation, typename... Sources>
void mapRegion(Rows<std::uint8_t> destination, int width, int height, Operation operation, Sources... sources)
{
    const auto mapRow = [&](std::size_t bytes, std::uint8_t* target, auto... rows) {
        kpl::mapFloats(target, bytes / sizeof(float), operation, rows...);
    };
    forEachRow(Extent(width, height, sizeof(float)), mapRow, destination, sources...);
}

void fillRegion(std::uint32_t pattern, Rows<std::uint8_t> destination, Extent extent)
{
    std::uint32_t cacheSize = 0;
    // The whole region decides, not the row. Small fills never query the processor, and a failed
    // query leaves cached stores. A fill of 2 MiB streams with a 1 MiB cache but not with one of 8
    // MiB.
    const bool flushesCache = extent.bytes() > kLargestCachedFill && kplQueryCacheSize(&cacheSize) == kplStsNoErr &&
                              cacheSize <= extent.bytes();
    const Stores stores = flushesCache ? Stores::Streamed : Stores::Cached;
    const auto fillRow = [&](std::size_t bytes, std::uint8_t* row) { kpl::fillBytes(pattern, row, bytes, stores); };
    forEachRow(extent, fillRow, destination);
}

/// What does not divide evenly widens the first intervals by one each.
void spaceLevels(std::int32_t* levels, int levelCount, int lower, int upper)
{
    // In 64 bits, because the difference of two ints may not fit an int. From 0 to 256 with 4
    // levels, the spacing is 85 and the remainder 1, which gives 0, 86, 171, 256. From 0 down to
    // -10 they are -3 and -1, which gives 0, -4, -7, -10.
    const std::int64_t range = std::int64_t{upper} - lower;
    const std::int64_t spacing = range / (levelCount - 1);
    const std::int64_t remainder = range % (levelCount - 1);
    const int widening = spacing < 0 ? -1 : 1;
    const std::int64_t widened = remainder * widening;
    levels[0] = lower;
    for (int k = 1; k < levelCount; ++k)
        levels[k] = static_cast<std::int32_t>(levels[k - 1] + spacing + (k <= widened ? widening : 0));
}

std::array<std::uint32_t, kByteValues> countBytes(Rows<const std::uint8_t> source, Extent extent)
{
    // Neighbours are often equal. With counters of their own, they do not wait for each other's increments.
    constexpr std::size_t kLanes = 4;
    std::array<std::array<std::uint32_t, kByteValues>, kLanes> counts{};
    const auto countRow = [&counts](std::size_t bytes, const std::uint8_t* row) {
        std::size_t x = 0;
        for (; x + kLanes <= bytes; x += kLanes) {
            for (std::size_t lane = 0; lane < kLanes; ++lane)
                ++counts[lane][row[x + lane]];
        }
        // Up to three bytes are left at the end of a row. Any lane could take them, as the lanes
        // are summed below.
        for (; x < bytes; ++x)
            ++counts[0][row[x]];
    };
    forEachRow(extent, countRow, source);
    for (std::size_t lane = 1; lane < kLanes; ++lane)
        std::ranges::transform(counts[0], counts[lane], counts[0].begin(), std::plus());
    return counts[0];
}

/// The sign of a zero divisor does not count.
float dividedByZero(float dividend)
{
    using Limits = std::numeric_limits<float>;
    // 5 / -0 gives plus infinity here, where IEEE division gives minus infinity.
    return dividend == 0 || std::isnan(dividend) ? Limits::quiet_NaN() : std::copysign(Limits::infinity(), dividend);
}

} // namespace

KplResultCode kplImageFillBytes(std::uint8_t value, std::uint8_t* destination, int step, int width, int height)
{
    if (const KplResultCode error = check({destination}, width, height))
        return error;
    // Repeats the byte in all four positions, so 0xAB becomes 0xABABABAB and the pattern reads the
    // same from any byte.
    fillRegion(value * 0x01010101U, writing(destination, step), Extent(width, height, 1));
    return kplStsNoErr;
}

KplResultCode kplImageFillFloats(float value, float* destination, int step, int width, int height)
{
    if (const KplResultCode error = check({destination}, width, height))
        return error;
    // Passes the float's bits, not its converted value: 1.0F becomes 0x3F800000.
    fillRegion(std::bit_cast<std::uint32_t>(value), writing(destination, step), Extent(width, height, sizeof value));
    return kplStsNoErr;
}

KplResultCode kplImageCopyDwords(const void* source, int sourceStep, void* destination, int destinationStep, int width,
                                 int height)
{
    if (const KplResultCode error = check({source, destination}, width, height))
        return error;
    const Extent extent(width, height, sizeof(std::uint32_t));
    // Unlike fillRegion, this goes by the size alone and does not ask for the cache size.
    const Stores stores = extent.bytes() > kLargestCachedCopy ? Stores::Streamed : Stores::Cached;
    const auto copyRow = [stores](std::size_t bytes, const std::uint8_t* from, std::uint8_t* to) {
        kpl::copyBytes(from, to, bytes, stores);
    };
    forEachRow(extent, copyRow, reading(source, sourceStep), writing(destination, destinationStep));
    return kplStsNoErr;
}

KplResultCode kplImageAddConstInPlace(float constant, float* values, int step, int width, int height)
{
    if (const KplResultCode error = check({values}, width, height))
        return error;
    const auto raised = [constant](float value) { return value + constant; };
    mapRegion(writing(values, step), width, height, raised, reading(values, step));
    return kplStsNoErr;
}

KplResultCode kplImageScaleInPlace(float factor, float* values, int step, int width, int height)
{
    if (const KplResultCode error = check({values}, width, height))
        return error;
    const auto scaled = [factor](float value) { return value * factor; };
    mapRegion(writing(values, step), width, height, scaled, reading(values, step));
    return kplStsNoErr;
}

KplResultCode kplImageProduct(const float* left, int leftStep, const float* right, int rightStep, float* destination,
                              int destinationStep, int width, int height)
{
    if (const KplResultCode error = check({left, right, destination}, width, height))
        return error;
    mapRegion(writing(destination, destinationStep), width, height, std::multiplies(), reading(left, leftStep),
              reading(right, rightStep));
    return kplStsNoErr;
}

KplResultCode kplImageHistogramEvenBytes(const std::uint8_t* source, int step, int width, int height,
                                         std::int32_t* histogram, std::int32_t* levels, int levelCount, int lower,
                                         int upper)
{
    if (const KplResultCode error = check({source, histogram, levels}, width, height, {step}))
        return error;
    // Must precede spaceLevels, which divides by levelCount - 1.
    if (levelCount < 2)
        return kplStsHistoNofLevelsErr;
    spaceLevels(levels, levelCount, lower, upper);
    const auto counts = countBytes(reading(source, step), Extent(width, height, 1));
    for (int k = 0; k + 1 < levelCount; ++k) {
        // Levels may lie outside the byte range. Since begin is also the lower bound of end,
        // descending levels count 0 instead of forming a reversed range. The upper level is
        // excluded: from 0 to 255, bytes of 255 are not counted, while an upper of 256 takes them
        // in.
        const int begin = std::clamp(levels[k], 0, kByteValues);
        const int end = std::clamp(levels[k + 1], begin, kByteValues);
        histogram[k] = static_cast<std::int32_t>(std::accumulate(counts.begin() + begin, counts.begin() + end, 0U));
    }
    return kplStsNoErr;
}

KplResultCode kplImageDivConstInPlace(float divisor, float* values, int step, int width, int height)
{
    if (const KplResultCode error = check({values}, width, height, {step}))
        return error;
    // A divisor of -0 is refused too. The reciprocal is rounded before the product, so results can
    // differ slightly from a true division.
    return divisor == 0 ? kplStsDivByZeroErr : kplImageScaleInPlace(1 / divisor, values, step, width, height);
}

KplResultCode kplImageReplaceOutsideBand(const float* source, int sourceStep, float* destination, int destinationStep,
                                         int width, int height, float lower, float below, float upper, float above)
{
    if (const KplResultCode error = check({source, destination}, width, height, {sourceStep, destinationStep}))
        return error;
    if (lower > upper)
        return kplStsThresholdErr;
    // NaN fails both comparisons and so ends as below; testing for value < lower instead would let
    // it through. Values equal to a bound are kept.
    const auto banded = [=](float value) { return value > upper ? above : value >= lower ? value : below; };
    mapRegion(writing(destination, destinationStep), width, height, banded, reading(source, sourceStep));
    return kplStsNoErr;
}

KplResultCode kplImageSquare(const float* source, int sourceStep, float* destination, int destinationStep, int width,
                             int height)
{
    // Clears the two low bits, so a step of 10 becomes 8. The step test sees the unrounded value:
    // steps of 1 to 3 pass it and become 0.
    constexpr int kWholeElements = ~int{sizeof(float) - 1};

    if (const KplResultCode error = check({source, destination}, width, height, {sourceStep, destinationStep}))
        return error;
    mapRegion(writing(destination, destinationStep & kWholeElements), width, height, kpl::squared,
              reading(source, sourceStep & kWholeElements));
    return kplStsNoErr;
}

KplResultCode kplImageDivideInPlace(const float* divisors, int divisorStep, float* values, int step, int width,
                                    int height)
{
    if (const KplResultCode error = check({divisors, values}, width, height, {divisorStep, step}))
        return error;
    bool metZero = false;
    // The flag is captured by reference because the operation is passed on by value, and a copy's
    // flag would be lost. A zero does not stop the loop, so the region is complete even when the
    // warning is returned.
    const auto quotient = [&metZero](float dividend, float divisor) {
        metZero |= divisor == 0;
        return divisor == 0 ? dividedByZero(dividend) : dividend / divisor;
    };
    mapRegion(writing(values, step), width, height, quotient, reading(values, step), reading(divisors, divisorStep));
    return metZero ? kplStsDivByZero : kplStsNoErr;
}

} // namespace qv

/*
 * Copies, fills, transforms, sums and sorts vectors of floats. Every primitive passes its
 * arguments through `checked`, directly or by way of another primitive, and the work sits in a
 * lambda that runs only when they are valid. Element-by-element work goes to mapFloats with a
 * small function, while totals and norms go through interleavedSum. The calls share no state.
 */
#include "kpl/vector.h"

#include "kpl/blocks.h"
#include "kpl/elementwise.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <functional>
#include <initializer_list>
#include <numeric>

namespace qv {
namespace {

using kpl::loadFloat;
using kpl::mapFloats;
using kpl::squared;

/// Runs `body` with the length, if the arguments pass the checks.
template <typename Body>
KplResultCode checked(std::initializer_list<const void*> pointers, std::int32_t length, Body body)
{
    if (std::ranges::find(pointers, nullptr) != pointers.end())
        return kplStsNullPtrErr;
    if (length < 1)
        return kplStsSizeErr;
    // Converted only after the test, since a negative length would turn into a huge count.
    body(static_cast<std::size_t>(length));
    return kplStsNoErr;
}

/// The sum of term(i) over [begin, end), in independent lanes that the compiler can vectorise.
template <typename Sum, std::size_t Lanes, typename Term>
Sum interleavedSum(std::size_t begin, std::size_t end, Term term)
{
    std::array<Sum, Lanes> partial{};
    std::size_t i = begin;
    // From 0 to 19 in 8 lanes, two passes take 0 to 15, and 16 to 18 join the first lane. Adding
    // to `i` avoids `end - Lanes`, which would wrap around for a short range.
    for (; i + Lanes <= end; i += Lanes) {
        for (std::size_t lane = 0; lane < Lanes; ++lane)
            partial[lane] += term(i + lane);
    }
    for (; i < end; ++i)
        partial[0] += term(i);
    // The start value has type Sum because std::accumulate adds in the type of that value; a plain
    // 0 would cut off the fractions.
    return std::accumulate(partial.begin(), partial.end(), Sum{0});
}

} // namespace

KplResultCode kplVecCopyDwords(const void* source, void* destination, std::int32_t length)
{
    return checked({source, destination}, length,
                   [&](std::size_t count) { kplCopyBytesCore(source, destination, count * sizeof(std::uint32_t)); });
}

KplResultCode kplVecCopyFloats(const float* source, float* destination, std::int32_t length)
{
    // A float is as wide as a dword, and the checks are made there.
    return kplVecCopyDwords(source, destination, length);
}

KplResultCode kplVecFillFloats(float value, float* destination, std::int32_t length)
{
    // Passes on the bits of the value, not its number: 1.0f goes in as 0x3F800000.
    return checked({destination}, length,
                   [&](std::size_t count) { kplFill32Core(std::bit_cast<std::uint32_t>(value), destination, count); });
}

KplResultCode kplVecZeroFloats(float* destination, std::int32_t length)
{
    // A float with all bytes zero is +0.
    return checked({destination}, length,
                   [&](std::size_t count) { kplZeroBytesCore(destination, count * sizeof(float)); });
}

KplResultCode kplVecAbsInPlace(float* values, std::int32_t length)
{
    const auto magnitude = [](float value) { return std::fabs(value); };
    return checked({values}, length, [&](std::size_t count) { mapFloats(values, count, magnitude, values); });
}

KplResultCode kplVecSubConstInPlace(float constant, float* values, std::int32_t length)
{
    const auto lowered = [constant](float value) { return value - constant; };
    return checked({values}, length, [&](std::size_t count) {
        // A constant of 0 leaves the values untouched, but the test is inside the body so that bad
        // arguments are still reported.
        if (constant != 0)
            mapFloats(values, count, lowered, values);
    });
}

KplResultCode kplVecScaleInPlace(float factor, float* values, std::int32_t length)
{
    // This also catches -0. Multiplying instead would keep NaN, turn infinities into NaN and give
    // some zeros a minus sign.
    if (factor == 0)
        return kplVecZeroFloats(values, length);
    const auto scaled = [factor](float value) { return value * factor; };
    return checked({values}, length, [&](std::size_t count) {
        if (factor != 1)
            mapFloats(values, count, scaled, values);
    });
}

KplResultCode kplVecSquareInPlace(float* values, std::int32_t length)
{
    return kplVecSquare(values, values, length);
}

KplResultCode kplVecSquare(const float* source, float* destination, std::int32_t length)
{
    return checked({source, destination}, length,
                   [&](std::size_t count) { mapFloats(destination, count, squared, source); });
}

KplResultCode kplVecSquareRootInPlace(float* values, std::int32_t length)
{
    // The lambda counts through a reference while it maps: 4, -1, 9 become 2, NaN, 3 with a count
    // of 1. Neither -0 nor NaN is below 0, so neither counts.
    int negatives = 0;
    const auto root = [&negatives](float value) {
        negatives += value < 0;
        return std::sqrt(value);
    };
    const KplResultCode status =
        checked({values}, length, [&](std::size_t count) { mapFloats(values, count, root, values); });
    // When the checks fail the count is still 0, so the error gets through and the warning cannot
    // hide it.
    return negatives > 0 ? kplStsSqrtNegArg : status;
}

KplResultCode kplVecProduct(const float* left, const float* right, float* destination, std::int32_t length)
{
    return checked({left, right, destination}, length,
                   [&](std::size_t count) { mapFloats(destination, count, std::multiplies(), left, right); });
}

KplResultCode kplVecAccumulate(const float* addends, float* sums, std::int32_t length)
{
    // `sums` is both the first operand and the destination.
    return checked({addends, sums}, length,
                   [&](std::size_t count) { mapFloats(sums, count, std::plus(), sums, addends); });
}

KplResultCode kplVecSortLowToHigh(float* values, std::int32_t length)
{
    return checked({values}, length, [&](std::size_t count) {
        // NaNs go last: a comparison sort needs a total order, and with NaN among its values it may run off the range.
        float* const firstNan = std::partition(values, values + count, [](float value) { return !std::isnan(value); });
        // The partition may shuffle the numbers, which this puts right. The order among the NaNs
        // is unspecified.
        std::sort(values, firstNan);
    });
}

KplResultCode kplVecTotalFloats(const float* source, std::int32_t length, float* total, std::int32_t hint)
{
    // Short enough for a sum in single precision to stay accurate.
    constexpr std::size_t kBlock = 32768;

    const auto element = [source](std::size_t i) { return loadFloat(source, i); };
    return checked({source, total}, length, [&](std::size_t count) {
        double sum = 0;
        if (hint == kKplHintFast) {
            // A count of 70000 gives blocks from 0, 32768 and 65536, the last with 4464 elements.
            // Each block is summed in floats and added to a double, so rounding errors do not
            // build up over the whole vector.
            for (std::size_t begin = 0; begin < count; begin += kBlock)
                sum += interleavedSum<float, 16>(begin, std::min(count, begin + kBlock), element);
        } else {
            // Every element is widened before it is added, so no blocks are needed.
            sum = interleavedSum<double, 8>(0, count, element);
        }
        *total = static_cast<float>(sum);
    });
}

KplResultCode kplVecEuclidLength(const float* source, std::int32_t length, float* norm)
{
    // 3 and 4 give 5. The squares add up in single precision, so an element beyond about 1.8e19
    // makes the result infinite.
    const auto term = [source](std::size_t i) { return squared(loadFloat(source, i)); };
    return checked({source, norm}, length,
                   [&](std::size_t count) { *norm = std::sqrt(interleavedSum<float, 8>(0, count, term)); });
}

KplResultCode kplVecEuclidDistance(const float* from, const float* to, std::int32_t length, float* distance)
{
    // Subtracts before squaring, in a single pass without a buffer: from (1, 2) to (4, 6) the
    // distance is 5.
    const auto term = [from, to](std::size_t i) { return squared(loadFloat(from, i) - loadFloat(to, i)); };
    return checked({from, to, distance}, length,
                   [&](std::size_t count) { *distance = std::sqrt(interleavedSum<float, 8>(0, count, term)); });
}

} // namespace qv

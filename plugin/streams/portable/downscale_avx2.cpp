// This file is compiled for AVX2. It must use no inline function that other files use too, not even the standard
// library's: the linker could keep this copy for all of them.
#include "plugin/streams/portable/downscale_avx2.h"

#ifdef __AVX2__
#include <immintrin.h>

namespace qv::plugin::avx2 {
namespace {

constexpr int kVectorBytes = 32;

/// Packing works on each half of a vector by itself. This puts the four quarters of its result in order.
inline __m256i inOrder(__m256i packed)
{
    return _mm256_permute4x64_epi64(packed, _MM_SHUFFLE(3, 1, 2, 0));
}

/// Sorts interleaved samples into runs of `Edge` of one channel. The sums of the runs are then interleaved again.
template <int Edge, int Channels>
inline __m256i inRuns(__m256i samples)
{
    if constexpr (Channels == 1)
        return samples;
    const __m128i order = Edge == 2   ? _mm_setr_epi8(0, 2, 1, 3, 4, 6, 5, 7, 8, 10, 9, 11, 12, 14, 13, 15)
                          : Edge == 4 ? _mm_setr_epi8(0, 2, 4, 6, 1, 3, 5, 7, 8, 10, 12, 14, 9, 11, 13, 15)
                                      : _mm_setr_epi8(0, 2, 4, 6, 8, 10, 12, 14, 1, 3, 5, 7, 9, 11, 13, 15);
    return _mm256_shuffle_epi8(samples, _mm256_broadcastsi128_si256(order));
}

inline __m256i load(const std::uint8_t* bytes)
{
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes));
}

inline __m256i addBytePairs(__m256i bytes)
{
    return _mm256_maddubs_epi16(bytes, _mm256_set1_epi8(1));
}

/// Rounds as kRounding in downscale.cpp does.
template <int Divisor>
inline __m256i divideRounded(__m256i sums)
{
    if constexpr (Divisor == 4)
        return _mm256_mulhrs_epi16(sums, _mm256_set1_epi16(0x8000 / 4));
    return _mm256_srli_epi16(_mm256_add_epi16(sums, _mm256_set1_epi16(6)), 3);
}

/// The sums of 16 runs of 4 or 8 samples, in the order that packing leaves.
template <int Edge, int Channels>
[[gnu::always_inline]] inline __m256i runSums(const std::uint8_t* row)
{
    const auto sums = [&](int part) {
        const __m256i runs = inRuns<Edge, Channels>(load(row + part * kVectorBytes));
        return Edge == 4 ? _mm256_madd_epi16(addBytePairs(runs), _mm256_set1_epi16(1))
                         : _mm256_sad_epu8(runs, _mm256_setzero_si256());
    };
    if constexpr (Edge == 4)
        return _mm256_packs_epi32(sums(0), sums(1));
    return _mm256_packs_epi32(_mm256_packs_epi32(sums(0), sums(1)), _mm256_packs_epi32(sums(2), sums(3)));
}

template <int Channels>
inline __m256i averagesOfFour(__m256i upper, __m256i lower)
{
    return divideRounded<4>(
        _mm256_add_epi16(addBytePairs(inRuns<2, Channels>(upper)), addBytePairs(inRuns<2, Channels>(lower))));
}

template <int Edge, int Channels>
__m256i averageBytes(const std::uint8_t* blocks, std::ptrdiff_t stride);

/// 16 averages, in 16 bits each.
template <int Edge, int Channels>
[[gnu::always_inline]] inline __m256i averageWords(const std::uint8_t* blocks, std::ptrdiff_t stride)
{
    if constexpr (Edge == 2) {
        return averagesOfFour<Channels>(load(blocks), load(blocks + stride));
    } else if constexpr (Edge == 16) {
        return averagesOfFour<Channels>(averageBytes<8, Channels>(blocks, stride),
                                        averageBytes<8, Channels>(blocks + 8 * stride, stride));
    } else {
        __m256i total = _mm256_setzero_si256();
        for (int y = 0; y < Edge; ++y)
            total = _mm256_add_epi16(total, divideRounded<Edge>(runSums<Edge, Channels>(blocks + y * stride)));
        const __m256i averages = divideRounded<Edge>(total);
        return Edge == 4 ? inOrder(averages)
                         : _mm256_permutevar8x32_epi32(averages, _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7));
    }
}

/// 32 averages.
template <int Edge, int Channels>
inline __m256i averageBytes(const std::uint8_t* blocks, std::ptrdiff_t stride)
{
    const __m256i left = averageWords<Edge, Channels>(blocks, stride);
    const __m256i right = averageWords<Edge, Channels>(blocks + Edge * kVectorBytes / 2, stride);
    return inOrder(_mm256_packus_epi16(left, right));
}

/// Asks for the blocks below those of one vector. They may lie beyond the frame, which does a prefetch no harm.
template <int Edge>
inline void prefetchBelow(const std::uint8_t* blocks, std::ptrdiff_t stride)
{
    constexpr int kCacheLineBytes = 64;
    for (int y = Edge; y < 2 * Edge; ++y) {
        const std::uintptr_t row = reinterpret_cast<std::uintptr_t>(blocks) + y * stride;
        for (int x = 0; x < Edge * kVectorBytes; x += kCacheLineBytes)
            __builtin_prefetch(reinterpret_cast<const void*>(row + x));
    }
}

template <int Edge, int Channels>
[[gnu::flatten]] void reduce(const std::uint8_t* source, std::ptrdiff_t stride, std::uint8_t* output, int outputBytes)
{
    const auto reduceAt = [&](std::ptrdiff_t x) {
        // Small blocks wait for memory, and gain a fifth by this. Large ones lose as much.
        if constexpr (Edge <= 4)
            prefetchBelow<Edge>(source + x * Edge, stride);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(output + x),
                            averageBytes<Edge, Channels>(source + x * Edge, stride));
    };
    // The last vector overlaps the one before it.
    const int last = outputBytes - kVectorBytes;
    for (std::ptrdiff_t x = 0; x < last; x += kVectorBytes)
        reduceAt(x);
    reduceAt(last);
}

template <int Channels>
auto reducerFor(int edge)
{
    return edge == 2   ? reduce<2, Channels>
           : edge == 4 ? reduce<4, Channels>
           : edge == 8 ? reduce<8, Channels>
                       : reduce<16, Channels>;
}

} // namespace

bool reduceRow(int edge, int channels, const std::uint8_t* source, std::ptrdiff_t stride, std::uint8_t* output,
               int outputBytes)
{
    if (outputBytes < kVectorBytes)
        return false;
    (channels == 1 ? reducerFor<1>(edge) : reducerFor<2>(edge))(source, stride, output, outputBytes);
    return true;
}

} // namespace qv::plugin::avx2
#endif

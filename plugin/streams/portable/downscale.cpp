/*
 * Shrinks a frame by replacing each square block of samples with its average. DownscaleBox checks
 * the description, gets the output's geometry from downscaledSize and turns the factor code into a
 * block edge fixed at compile time. reduceFrame then walks the planes, and reduceRow handles each
 * row with the widest vectors allowed before finishing with plain code. The plain and the vector
 * paths must round at the same steps, because the result may not depend on the processor.
 */
#include "plugin/streams/portable/downscale.h"

#include "plugin/streams/portable/downscale_avx2.h"

#include <algorithm>
#include <cstddef>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace qv::plugin {
namespace {

/// Added before each division by the edge of a block. Blocks of 8 round up a little early, and have always done so.
template <int Edge>
constexpr int kRounding = Edge == 8 ? 6 : 2;

/// The average of one channel's samples in a block. `Channels` are interleaved; rows are averaged first.
template <int Edge, int Channels>
unsigned blockAverage(const std::uint8_t* block, std::ptrdiff_t stride)
{
    if constexpr (Edge == 2) {
        // Four samples are added and divided once, so a 2 x 2 block is rounded a single time: 1,
        // 2, 2, 2 gives (7 + 2) / 4 = 2.
        return (block[0] + block[Channels] + block[stride] + block[stride + Channels] + 2) / 4;
    } else if constexpr (Edge == 16) {
        // A block of 16 is the average of its four 8 x 8 quadrants, each already rounded. Summing
        // all 256 samples at once could give a different byte.
        const auto quadrant = [&](int x, int y) {
            return blockAverage<8, Channels>(block + y * stride + x * Channels, stride);
        };
        return (quadrant(0, 0) + quadrant(8, 0) + quadrant(0, 8) + quadrant(8, 8) + 2) / 4;
    } else {
        // Each row is divided before the rows are added, so rounding happens twice. With Edge 8 a
        // row sum of 82 gives (82 + 6) / 8 = 11, though its mean is 10.25. The largest total, 8 *
        // 255 + 6, still divides to 255 and fits a byte.
        unsigned total = kRounding<Edge>;
        for (int y = 0; y < Edge; ++y) {
            unsigned row = kRounding<Edge>;
            for (int x = 0; x < Edge; ++x)
                row += block[y * stride + x * Channels];
            total += row / Edge;
        }
        return total / Edge;
    }
}

#ifdef __SSE2__
// The same for eight blocks side by side. Compilers do not find the horizontal sums, which costs a factor of several.
constexpr int kBlocksAtOnce = 8;

/// 16 consecutive samples of one channel.
template <int Channels, int Channel>
[[gnu::always_inline]] inline __m128i loadSamples(const std::uint8_t* pixels)
{
    const auto load = [&](int part) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels) + part); };
    if constexpr (Channels == 1) {
        return load(0);
    } else if constexpr (Channels == 2) {
        // Each 16-bit lane holds one sample of both channels: the mask keeps the lower byte, the
        // shift the upper one. Both leave at most 255, so packing does not saturate.
        const auto pick = [&](int part) {
            return Channel == 0 ? _mm_and_si128(load(part), _mm_set1_epi16(0xFF)) : _mm_srli_epi16(load(part), 8);
        };
        return _mm_packus_epi16(pick(0), pick(1));
    } else {
        // Each 32-bit lane holds one group of four channels. Shifting by 8 * Channel brings the
        // wanted byte to the bottom, and four loads of 4 samples are packed down to 16 bytes.
        const auto pick = [&](int part) {
            return _mm_and_si128(_mm_srli_epi32(load(part), 8 * Channel), _mm_set1_epi32(0xFF));
        };
        return _mm_packus_epi16(_mm_packs_epi32(pick(0), pick(1)), _mm_packs_epi32(pick(2), pick(3)));
    }
}

inline __m128i addBytePairs(__m128i bytes)
{
    return _mm_add_epi16(_mm_and_si128(bytes, _mm_set1_epi16(0xFF)), _mm_srli_epi16(bytes, 8));
}

inline __m128i addWordPairs(__m128i left, __m128i right)
{
    const __m128i ones = _mm_set1_epi16(1);
    // Multiplying by one makes madd a plain sum of neighbouring words. The sums here reach at most
    // 4 * 255 = 1020, far below where the signed pack would saturate.
    return _mm_packs_epi32(_mm_madd_epi16(left, ones), _mm_madd_epi16(right, ones));
}

template <int Divisor>
__m128i divideRounded(__m128i sums)
{
    // The sums are at most 8 * 255 = 2040, so adding the rounding cannot overflow 16 bits.
    return _mm_srli_epi16(_mm_add_epi16(sums, _mm_set1_epi16(kRounding<Divisor>)), Divisor == 8 ? 3 : 2);
}

/// The sums of eight consecutive runs of `Edge` samples.
template <int Edge, int Channels, int Channel>
[[gnu::always_inline]] inline __m128i runSums(const std::uint8_t* row)
{
    const auto samples = [&](int part) { return loadSamples<Channels, Channel>(row + part * 16 * Channels); };
    if constexpr (Edge == 2) {
        return addBytePairs(samples(0));
    } else if constexpr (Edge == 4) {
        return addWordPairs(addBytePairs(samples(0)), addBytePairs(samples(1)));
    } else {
        // The sum of differences from zero adds 8 bytes into each 64-bit half. The first pack
        // leaves every sum followed by a zero word, which reads as a 32-bit value again, so a
        // second pack gives eight sums in order.
        const auto halves = [&](int part) { return _mm_sad_epu8(samples(part), _mm_setzero_si128()); };
        return _mm_packs_epi32(_mm_packs_epi32(halves(0), halves(1)), _mm_packs_epi32(halves(2), halves(3)));
    }
}

/// Eight averages, in 16 bits each.
template <int Edge, int Channels, int Channel>
[[gnu::always_inline]] inline __m128i blockAverages(const std::uint8_t* blocks, std::ptrdiff_t stride)
{
    if constexpr (Edge == 2) {
        return divideRounded<4>(
            _mm_add_epi16(runSums<2, Channels, Channel>(blocks), runSums<2, Channels, Channel>(blocks + stride)));
    } else if constexpr (Edge == 16) {
        // One call covers eight columns 8 samples wide, which is the width of four blocks, and
        // adds the averages of their upper and lower halves. addWordPairs then joins the left and
        // right columns of each block, giving the four quadrants that the plain code adds.
        const auto columns = [&](const std::uint8_t* top) {
            return _mm_add_epi16(blockAverages<8, Channels, Channel>(top, stride),
                                 blockAverages<8, Channels, Channel>(top + 8 * stride, stride));
        };
        return divideRounded<4>(addWordPairs(columns(blocks), columns(blocks + 8 * kBlocksAtOnce * Channels)));
    } else {
        __m128i total = _mm_setzero_si128();
#pragma GCC unroll 8
        for (int y = 0; y < Edge; ++y)
            total = _mm_add_epi16(total, divideRounded<Edge>(runSums<Edge, Channels, Channel>(blocks + y * stride)));
        return divideRounded<Edge>(total);
    }
}

/// The averages of a channel and the next one, interleaved as bytes.
template <int Edge, int Channels, int Channel>
[[gnu::always_inline]] inline __m128i averagePairs(const std::uint8_t* blocks, std::ptrdiff_t stride)
{
    // An average is at most 255, so the second channel moves into the upper byte without loss and
    // without touching the first.
    return _mm_or_si128(blockAverages<Edge, Channels, Channel>(blocks, stride),
                        _mm_slli_epi16(blockAverages<Edge, Channels, Channel + 1>(blocks, stride), 8));
}

template <int Edge, int Channels>
[[gnu::always_inline]] inline void reduceBlocks(const std::uint8_t* blocks, std::ptrdiff_t stride, std::uint8_t* output)
{
    auto* vectors = reinterpret_cast<__m128i*>(output);
    if constexpr (Channels == 1) {
        const __m128i averages = blockAverages<Edge, 1, 0>(blocks, stride);
        _mm_storel_epi64(vectors, _mm_packus_epi16(averages, averages));
    } else if constexpr (Channels == 2) {
        _mm_storeu_si128(vectors, averagePairs<Edge, 2, 0>(blocks, stride));
    } else {
        const __m128i first = averagePairs<Edge, 4, 0>(blocks, stride);
        const __m128i second = averagePairs<Edge, 4, 2>(blocks, stride);
        // `first` holds channels 0 and 1 of each block, `second` channels 2 and 3. Interleaving
        // them by words restores the byte order 0, 1, 2, 3.
        _mm_storeu_si128(vectors, _mm_unpacklo_epi16(first, second));
        _mm_storeu_si128(vectors + 1, _mm_unpackhi_epi16(first, second));
    }
}
#endif

template <int Edge, int Channels>
void reduceRow(const std::uint8_t* source, std::ptrdiff_t stride, std::uint8_t* output, int blocks,
               [[maybe_unused]] InstructionSet instructions)
{
    int block = 0;
#ifdef __SSE2__
    // The AVX2 code takes one or two channels and refuses rows under 32 output bytes. Whatever it
    // does not take falls through to the loops below.
    if (instructions == InstructionSet::Avx2 && Channels <= 2 &&
        avx2::reduceRow(Edge, Channels, source, stride, output, blocks * Channels))
        return;
    // Reads and writes exactly eight blocks per step, so it stays within the row. With 20 blocks
    // it does 16, and the plain loop does the last 4.
    for (; instructions >= InstructionSet::Sse2 && block + kBlocksAtOnce <= blocks; block += kBlocksAtOnce)
        reduceBlocks<Edge, Channels>(source + block * Edge * Channels, stride, output + block * Channels);
#endif
    for (; block < blocks; ++block) {
        for (int channel = 0; channel < Channels; ++channel) {
            const std::uint8_t* first = source + block * Edge * Channels + channel;
            output[block * Channels + channel] = static_cast<std::uint8_t>(blockAverage<Edge, Channels>(first, stride));
        }
    }
}

template <int Edge>
void reduceFrame(const DOWNSCALE_DESC& frame, const DownscaledSize& size, InstructionSet instructions)
{
    const std::ptrdiff_t stride = frame.sourceStride;
    const auto sourceRow = [&](int row) { return frame.source + row * stride; };
    const auto outputRow = [&](int row) { return frame.destination + std::ptrdiff_t{row} * size.stride; };

    // A packed group of four bytes is treated as four channels, so the two lumas are averaged
    // separately. With Edge 2, the first output luma comes from pixels 0 and 2 of two rows, the
    // second from pixels 1 and 3.
    if (frame.layout == DownscaleLayout::Packed422) {
        for (int y = 0; y < size.height; ++y)
            reduceRow<Edge, 4>(sourceRow(y * Edge), stride, outputRow(y), size.width / 2, instructions);
        return;
    }
    for (int y = 0; y < size.height; ++y)
        reduceRow<Edge, 1>(sourceRow(y * Edge), stride, outputRow(y), size.width, instructions);
    // The chroma plane starts after the full source height, even if some luma rows at the bottom
    // were left out. In the output it follows the reduced luma directly.
    for (int y = 0; y < size.height / 2; ++y)
        reduceRow<Edge, 2>(sourceRow(frame.height + y * Edge), stride, outputRow(size.height + y), size.width / 2,
                           instructions);
}

bool isFactorCode(std::int64_t code)
{
    // The 64-bit parameter takes the signed code of a frame and the unsigned one of a driver
    // without changing the value of either.
    return code == 1 || code == 2 || code == 4 || code == 8;
}

bool canReduce(const DOWNSCALE_DESC& frame)
{
    return isFactorCode(frame.factorCode) &&
           (frame.layout == DownscaleLayout::SemiPlanar420 || frame.layout == DownscaleLayout::Packed422);
}

} // namespace

DownscaledSize downscaledSize(const DOWNSCALE_DESC& frame)
{
    // Checking the factor first also keeps a code of 0 from becoming a division by zero.
    if (!canReduce(frame) || frame.width < 0 || frame.height < 0)
        return {};
    const int edge = 2 * frame.factorCode;
    // Division comes before the mask. 1920 x 1080 with code 8 has an edge of 16: 1080 / 16 = 67
    // becomes 66, so the result is 120 x 66 with 66 + 33 = 99 rows. A width of 1366 with code 1
    // gives 682, but a semi-planar stride of 683.
    const int width = frame.width / edge & ~1;
    const int height = frame.height / edge & ~1;
    if (frame.layout == DownscaleLayout::Packed422)
        return {width, height, frame.width / frame.factorCode, height};
    return {width, height, frame.width / edge, height + height / 2};
}

InstructionSet bestInstructionSet()
{
#ifdef __SSE2__
    return __builtin_cpu_supports("avx2") ? InstructionSet::Avx2 : InstructionSet::Sse2;
#else
    return InstructionSet::Plain;
#endif
}

bool DownscaleBox(const DOWNSCALE_DESC& frame, InstructionSet instructions)
{
    if (!frame.source || !frame.destination || !canReduce(frame))
        return false;
    // A size of zero makes the row loops do nothing, and the answer is still true.
    const DownscaledSize size = downscaledSize(frame);
    switch (frame.factorCode) {
    case 1:
        reduceFrame<2>(frame, size, instructions);
        break;
    case 2:
        reduceFrame<4>(frame, size, instructions);
        break;
    case 4:
        reduceFrame<8>(frame, size, instructions);
        break;
    // canReduce has let through only 1, 2, 4 and 8, so this is 8.
    default:
        reduceFrame<16>(frame, size, instructions);
    }
    return true;
}

int thumbnailFactorCode(std::uint32_t driverCode, int stillHeight)
{
    if (!isFactorCode(driverCode))
        return 0;
    const int code = static_cast<int>(driverCode);
    // A driver code of 8 would leave 480 / 16 = 30 lines; held to 2 it leaves 480 / 4 = 120. For
    // 720 lines the limit of 4 leaves 90. Other heights keep the driver's code.
    if (stillHeight == 480)
        return std::min(code, 2);
    if (stillHeight == 720 || stillHeight == 960)
        return std::min(code, 4);
    return code;
}

} // namespace qv::plugin

/*
 * Checks the downscaler, the pixel format conversions and the face box painter against results
 * worked out in a plainer way. The downscale tests fill a source with noise, average its blocks
 * with a scalar model and compare whole output buffers, so a stray write inside the buffer shows
 * as well as a wrong average. The conversion test uses small arrays written by hand and then odd
 * sizes, and the face test paints its expected frames pixel by pixel.
 */
#include "plugin/face/portable/face_boxes.h"
#include "plugin/streams/portable/downscale.h"
#include "plugin/streams/portable/pixels.h"
#include "sim/support/random.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <vector>

namespace qv::plugin {
namespace {

using Pixels = std::vector<std::uint8_t>;

Pixels noise(int size)
{
    sim::Random random(size);
    Pixels pixels(size);
    for (std::uint8_t& pixel : pixels)
        pixel = static_cast<std::uint8_t>(random.bits());
    return pixels;
}

// Models the rounding the downscaler must match exactly, which differs from a true mean because it
// rounds in stages. With edge 4 and row sums 2, 2, 0, 0 the rows become 1, 1, 0, 0 and the result
// is (2 + 2) >> 2 = 1, though the true mean 4 / 16 would round to 0. step is the distance in bytes
// between samples of one channel.
int expectedAverage(const std::uint8_t* first, int step, int stride, int edge)
{
    if (edge == 2)
        return (first[0] + first[step] + first[stride] + first[stride + step] + 2) >> 2;
    int total = 0;
    if (edge == 16) {
        // The four 8 by 8 quarters are averaged first, so a 16 by 16 block is rounded three times.
        for (const int offset : {0, 8 * step, 8 * stride, 8 * stride + 8 * step})
            total += expectedAverage(first + offset, step, stride, 8);
        return (total + 2) >> 2;
    }
    for (int y = 0; y < edge; ++y) {
        int row = 0;
        for (int x = 0; x < edge; ++x)
            row += first[y * stride + x * step];
        // Edge 8 adds 6 rather than half the divisor: a row sum of 81 gives 87 >> 3 = 10, but 82
        // already gives 88 >> 3 = 11.
        total += edge == 4 ? (row + 2) >> 2 : (row + 6) >> 3;
    }
    return edge == 4 ? (total + 2) >> 2 : (total + 6) >> 3;
}

void expectBlockAverages(InstructionSet instructions, int width)
{
    constexpr int kHeight = 70;
    for (const bool packed : {false, true}) {
        for (const int edge : {2, 4, 8, 16}) {
            const int rowBytes = packed ? 2 * width : width;
            const int stride = rowBytes + 11;
            // No padding follows the last row, so the buffer ends with the last real pixel byte.
            const Pixels source = noise(stride * ((packed ? kHeight : kHeight * 3 / 2) - 1) + rowBytes);
            const int outputStride = rowBytes / edge;
            // Luma rows come in pairs to suit chroma of half the height: edge 16 gives 70 / 32 * 2
            // = 4 rows, plus 2 of chroma.
            const int lumaRows = kHeight / (2 * edge) * 2;
            // Counts whole pairs of blocks only. Planar width 62 with edge 16 fills 2 bytes of a
            // 62 / 16 = 3 byte row, so the third must keep its 0xA5.
            const int outputRowBytes = width / (2 * edge) * (packed ? 4 : 2);

            Pixels expected(outputStride * (packed ? lumaRows : lumaRows * 3 / 2), 0xA5);
            Pixels actual = expected;
            for (std::size_t y = 0; y < expected.size() / outputStride; ++y) {
                const bool chroma = static_cast<int>(y) >= lumaRows;
                const int channels = packed ? 4 : chroma ? 2 : 1;
                const std::uint8_t* row = &source[stride * (chroma ? kHeight + (y - lumaRows) * edge : y * edge)];
                for (int x = 0; x < outputRowBytes; ++x) {
                    // Finds the same channel in the matching source block. Packed, with edge 2, x
                    // = 5 gives 5 / 4 * 4 * 2 + 1 = 9, and the step of 4 keeps the two luma bytes
                    // of a group apart.
                    const std::uint8_t* first = row + x / channels * channels * edge + x % channels;
                    expected[y * outputStride + x] = expectedAverage(first, channels, stride, edge);
                }
            }

            const auto layout = packed ? DownscaleLayout::Packed422 : DownscaleLayout::SemiPlanar420;
            ASSERT_TRUE(
                DownscaleBox({layout, edge / 2, source.data(), actual.data(), width, kHeight, stride}, instructions));
            EXPECT_EQ(actual, expected) << "packed " << packed << ", edge " << edge;
        }
    }
}

// The widths give whole vectors, a remainder of blocks and a partial block, and rows too short for a wide vector.
TEST(Downscale, EveryInstructionSetWritesEveryBlockAverageAndNothingElse)
{
    for (const InstructionSet instructions : {InstructionSet::Plain, InstructionSet::Sse2, InstructionSet::Avx2}) {
        // Relies on the enumerators rising with capability. The skip leaves the whole test, so
        // later sets are not tried.
        if (instructions > bestInstructionSet())
            GTEST_SKIP() << "this processor lacks instruction set " << static_cast<int>(instructions);
        for (const int width : {62, 342, 1110}) {
            SCOPED_TRACE(testing::Message() << "set " << static_cast<int>(instructions) << ", width " << width);
            expectBlockAverages(instructions, width);
        }
    }
}

TEST(Downscale, RefusesWhatItDoesNotKnowAndSparesSmallStills)
{
    Pixels pixels(64 * 96);
    for (const int code : {-1, 0, 3, 5, 7, 16})
        EXPECT_FALSE(DownscaleBox({DownscaleLayout::SemiPlanar420, code, pixels.data(), pixels.data(), 64, 64, 64}));
    EXPECT_FALSE(DownscaleBox({DownscaleLayout::None, 1, pixels.data(), pixels.data(), 64, 64, 64}));
    EXPECT_FALSE(DownscaleBox({DownscaleLayout::Packed422, 1, pixels.data(), nullptr, 32, 64, 64}));

    // The driver's code is lowered for small stills: 8 becomes 2 at height 480 and 4 at 720 and
    // 960, but stays 8 at 1080. Code 3 gives 0.
    const struct {
        unsigned driverCode;
        int height;
        int factorCode;
    } cases[] = {{1, 480, 1}, {4, 480, 2}, {8, 480, 2},  {4, 720, 4},
                 {8, 720, 4}, {8, 960, 4}, {8, 1080, 8}, {3, 720, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(thumbnailFactorCode(c.driverCode, c.height), c.factorCode) << c.driverCode << " at " << c.height;
}

TEST(Pixels, ConversionsKeepLumaAndTheChromaOfEvenRows)
{
    // Two rows of four pixels with a stride of 10, so the two zeros are padding. The second row's
    // chroma (103, 203, 104, 204) is dropped, and the way back repeats the first row's.
    const Pixels yuy2 = {1, 101, 2, 201, 3, 102, 4, 202, 0, 0, 5, 103, 6, 203, 7, 104, 8, 204};
    Pixels planar(12);
    ConvertYuy2ToNv12(planar.data(), 4, yuy2.data(), 10, 4, 2);
    EXPECT_EQ(planar, (Pixels{1, 2, 3, 4, 5, 6, 7, 8, 101, 201, 102, 202}));
    ConvertYuy2ToI420(planar.data(), 4, yuy2.data(), 10, 4, 2);
    EXPECT_EQ(planar, (Pixels{1, 2, 3, 4, 5, 6, 7, 8, 101, 102, 201, 202}));
    Pixels back(yuy2.size());
    ConvertI420ToYuy2(back.data(), 10, planar.data(), 4, 4, 2);
    EXPECT_EQ(back, (Pixels{1, 101, 2, 201, 3, 102, 4, 202, 0, 0, 5, 101, 6, 201, 7, 102, 8, 202}));

    // Odd sizes stay within buffers of exactly their size.
    for (const int width : {1, 5, 37}) {
        for (const int height : {1, 3}) {
            const Pixels source = noise(2 * width * height);
            Pixels converted(width * (height + (height + 1) / 2));
            Pixels restored = source;
            ConvertYuy2ToNv12(converted.data(), width, source.data(), 2 * width, width, height);
            EXPECT_EQ(converted[width * height - 1], source[source.size() - 2]);
            ConvertYuy2ToI420(converted.data(), width, source.data(), 2 * width, width, height);
            ConvertI420ToYuy2(restored.data(), 2 * width, converted.data(), width, width, height);
            for (std::size_t luma = 0; luma < source.size(); luma += 2)
                ASSERT_EQ(restored[luma], source[luma]);
        }
    }
}

TEST(FaceBoxes, AreOutlinesCutToTheFrame)
{
    constexpr int width = 32;
    constexpr int kHeight = 24;
    struct Box {
        int left, top, right, bottom;

        bool paints(int x, int y) const
        {
            const bool inside = x >= left && x < right && y >= top && y < bottom;
            // The outline is two pixels thick and lies inside the box, whose right and bottom are
            // exclusive. A zeroed box paints nothing, as the cases without expected boxes need.
            return inside && (x < left + 2 || x >= right - 2 || y < top + 2 || y >= bottom - 2);
        }
    };
    // NV12 edges drop to even numbers, YUY2 left and right edges to multiples of 4: right 19
    // becomes 18 and 16. A box that runs past the frame is cut and still outlined along the
    // frame's edge. The last six cases, including left 1 and top 0, leave the frame untouched.
    const struct {
        Box face, inNv12, inYuy2;
    } cases[] = {
        {{7, 5, 19, 15}, {6, 4, 18, 14}, {4, 4, 16, 14}},
        {{20, 10, INT_MAX, INT_MAX}, {20, 10, 32, 24}, {20, 10, 32, 24}},
        {{1, 4, 20, 20}},
        {{4, 0, 20, 20}},
        {{32, 4, 50, 20}},
        {{4, 24, 20, 40}},
        {{8, 8, INT_MIN, 20}},
        {{8, 8, 20, -5}},
    };
    for (const auto& c : cases) {
        Pixels expectedNv12(width * kHeight * 3 / 2);
        Pixels expectedYuy2(2 * width * kHeight);
        Pixels nv12 = expectedNv12;
        Pixels yuy2 = expectedYuy2;
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < width; ++x) {
                const std::uint8_t chroma = x % 2 ? 124 : 150;
                if (c.inNv12.paints(x, y)) {
                    expectedNv12[y * width + x] = 195;
                    expectedNv12[(kHeight + y / 2) * width + x] = chroma;
                }
                if (c.inYuy2.paints(x, y)) {
                    expectedYuy2[2 * (y * width + x)] = 195;
                    expectedYuy2[2 * (y * width + x) + 1] = chroma;
                }
            }
        }
        qv_face_record face{c.face.left, c.face.top, c.face.right, c.face.bottom};
        ASSERT_TRUE(DrawFaceBoxes({1, &face}, {nv12.data(), 0, width, kHeight, QV_FRAME_NV12, width}));
        ASSERT_TRUE(DrawFaceBoxes({1, &face}, {yuy2.data(), 0, width, kHeight, QV_FRAME_YUY2, 2 * width}));
        EXPECT_EQ(nv12, expectedNv12) << face.left << ", " << face.top;
        EXPECT_EQ(yuy2, expectedYuy2) << face.left << ", " << face.top;
    }
}

} // namespace
} // namespace qv::plugin

// Every still has one colour range, from the simulated camera through face analysis and red-eye correction to the
// tools that turn photographs into stills.
#include "face/src/bitmap_convert.h"
#include "ipf/redeye/colour.h"
#include "sim/camera/colour.h"
#include "sim/camera/module.h"
#include "sim/camera/raw_correction.h"
#include "sim/drawing/still.h"
#include "sim/isp/isp.h"
#include "sim/isp/nv12.h"

#include <qv/frame.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>

namespace {

using Colour = std::array<std::uint8_t, 3>;

constexpr int kPatch = 8; ///< pixels a side
// Black, white and grey check both ends of luma and the neutral chroma. The other five move Cb and
// Cr away from 128, where a wrong range or matrix shows.
constexpr Colour kColours[] = {{0, 0, 0},       {255, 255, 255}, {128, 128, 128}, {170, 35, 40},
                               {224, 172, 142}, {70, 110, 160},  {96, 62, 38},    {20, 200, 60}};
constexpr int kCount = std::size(kColours);

// Draws the colours side by side, 64 by 8 pixels in all. x / kPatch picks the colour, so columns
// 16 to 23 hold entry 2, the grey.
sim::Picture patches()
{
    sim::Picture picture(kCount * kPatch, kPatch, 3);
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x)
            for (int channel = 0; channel < 3; ++channel)
                picture.at(x, y, channel) = kColours[x / kPatch][channel];
    return picture;
}

/// What the sensor reads from the patches, before the ISP has been programmed.
sim::Bayer exposed(const sim::Picture& picture)
{
    sim::Bayer bayer{picture.width, picture.height, {}};
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
            // channelAt gives a place in the 2 by 2 mosaic, which the array turns into an RGB
            // index; both greens read channel 1.
            const int channel = std::array{1, 0, 2, 1}[sim::Bayer::channelAt(x, y)]; // G R, B G
            const float linear = sim::srgbDecode(picture.at(x, y, channel) / 255.0f);
            // Linear light is squeezed into what the black level leaves: 0 lands on kBlackShare
            // and 1 on full scale. The 0.5 below rounds, as the cast cuts off the fraction.
            const float level = sim::kBlackShare + linear * (1 - sim::kBlackShare);
            bayer.pixels.push_back(static_cast<std::uint16_t>(level * sim::module::kWhiteLevel + 0.5f));
        }
    return bayer;
}

TEST(StillRange, TheCameraTheToolsFaceAnalysisAndRedEyeCorrectionAgree)
{
    // The loop below only compares results with one another, so the range itself is fixed here.
    EXPECT_EQ(QV_FRAME_LUMA_BLACK, 0);
    EXPECT_EQ(QV_FRAME_LUMA_WHITE, 255);
    EXPECT_EQ(QV_FRAME_CHROMA_NEUTRAL, 128);

    const sim::Picture picture = patches();
    const sim::Nv12 fromTools = sim::toNv12(picture);
    const sim::Nv12 fromCamera = sim::Isp().develop(exposed(picture));
    const sim::Still drawn(picture, sim::Still::Nv12);

    qv::face::BrvBitmap rgb({picture.width, picture.height}, qv::face::Format::Rgbx);
    qv::face::BrvBitmap faceNv12({picture.width, picture.height}, qv::face::Format::Nv12);
    // Four bytes a pixel: red, green and blue are written, the fourth is left as it was.
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x)
            for (int channel = 0; channel < 3; ++channel)
                rgb.row(y)[4 * x + channel] = picture.at(x, y, channel);
    // Ends the test on failure, as the reads from faceNv12 below would then mean nothing.
    ASSERT_EQ(qv::face::convertBitmap(faceNv12, rgb), qv::face::Status::Ok);

    for (int index = 0; index < kCount; ++index) {
        // Colour 3 is read at (28, 4), whose chroma sample is (14, 2): even coordinates halve
        // exactly.
        const int x = index * kPatch + kPatch / 2; // even, and far from the patch's edges, where demosaicing blurs
        const int y = kPatch / 2;
        const Colour& c = kColours[index];
        const qv::redeye::YCbCr redEye = qv::redeye::toYCbCr({c[0], c[1], c[2]});
        const std::array<int, 3> tools = {fromTools.luma(x, y), fromTools.cb(x, y), fromTools.cr(x, y)};
        const std::array<int, 3> camera = {fromCamera.luma(x, y), fromCamera.cb(x, y), fromCamera.cr(x, y)};
        const std::array<int, 3> face = {faceNv12.row(y)[x], faceNv12.chroma(0).at(x / 2, y / 2),
                                         faceNv12.chroma(1).at(x / 2, y / 2)};
        const std::array<int, 3> corrector = {redEye.y, redEye.cb, redEye.cr};
        const std::array<int, 3> offsets = drawn.offsetsOf(x, y);
        const std::array<int, 3> still = {drawn.bytes[offsets[0]], drawn.bytes[offsets[1]], drawn.bytes[offsets[2]]};
        for (int channel = 0; channel < 3; ++channel) {
            // int{} makes the trace print numbers, where a std::uint8_t would print as a
            // character.
            SCOPED_TRACE(testing::Message() << "colour " << int{c[0]} << ", " << int{c[1]} << ", " << int{c[2]}
                                            << ", channel " << channel);
            // Each path rounds on its own, so one level of difference is allowed. The tools'
            // result is the reference, so two of the other paths may still lie 2 apart.
            EXPECT_LE(std::abs(camera[channel] - tools[channel]), 1);
            EXPECT_LE(std::abs(face[channel] - tools[channel]), 1);
            EXPECT_LE(std::abs(corrector[channel] - tools[channel]), 1);
            EXPECT_LE(std::abs(still[channel] - tools[channel]), 1);
        }
    }
}

} // namespace

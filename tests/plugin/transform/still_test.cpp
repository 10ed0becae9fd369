/*
 * Drives the image pin of a simulated camera, from the choice of a format to the finished still. A
 * test lists the pin's formats in a Camera, opens the pin, chooses an output type and passes
 * samples through; it then compares the returned bytes, thumbnail and flash flag with values
 * worked out from the picture it sent. The simulated encoder, the driver and `script` steer what
 * happens behind the pin and record what reached them. A type must be chosen before a sample is
 * pushed, and settings on the driver or encoder must be made before the call that they are to
 * affect.
 */
#include "plugin/streams/portable/downscale.h"
#include "tests/plugin/doubles/doubles.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace doubles {
namespace {

using Formats = std::vector<sim::Format>;

sim::Format nv12(int width, int height)
{
    return {MFVideoFormat_NV12, width, height};
}

sim::Format yuy2(int width, int height)
{
    return {MFVideoFormat_YUY2, width, height};
}

sim::Format yv12(int width, int height)
{
    return {MFVideoFormat_YV12, width, height};
}

sim::Format jpeg(int width, int height)
{
    return {MFImageFormat_JPEG, width, height};
}

// An empty `part` counts as found in any bytes that are not empty, so a test must pass a real
// pattern.
bool contains(const FrameBytes& bytes, const FrameBytes& part)
{
    return std::search(bytes.begin(), bytes.end(), part.begin(), part.end()) != bytes.end();
}

class Still : public testing::Test {
protected:
    // Runs after the test body, whose Camera and PinHost are gone by then, so an encoder or item
    // set that is still alive has leaked.
    void TearDown() override
    {
        EXPECT_EQ(encoder.liveEncoders, 0);
        EXPECT_EQ(encoder.liveItemSets, 0);
        // The controls are one object shared by the tests; without a fresh one, a setting such as
        // failInit would carry over into the next test.
        std::construct_at(&encoder);
    }

    sim::EncoderControls& encoder = sim::encoderControls();
};

TEST_F(Still, OffersAJpegTypeAfterEachNv12TypeThatTheEncoderTakes)
{
    const Camera camera({{sim::kImagePin, {yuy2(1280, 720), nv12(1280, 720), nv12(640, 480), nv12(1920, 1080)}}});
    // With these limits 1280x720 just fits and gets a JPEG type, while 1920x1080 is too high and
    // gets none.
    encoder.maxWidth = 1920;
    encoder.maxHeight = 720;
    sim::PinHost pin = camera.open(0);
    // Must come before outputFormats(), which makes the pin build its list; the same size can be
    // chosen afterwards.
    EXPECT_EQ(pin->SetOutputType(0, sim::makeVideoType(nv12(640, 480)).Get(), 0), MF_E_INVALIDMEDIATYPE)
        << "no list yet";
    EXPECT_EQ(pin.outputFormats(), (Formats{yuy2(1280, 720), nv12(1280, 720), jpeg(1280, 720), nv12(640, 480),
                                            jpeg(640, 480), nv12(1920, 1080)}));

    const auto flags = [&] {
        MFT_INPUT_STREAM_INFO input{};
        MFT_OUTPUT_STREAM_INFO output{};
        pin->GetInputStreamInfo(0, &input);
        pin->GetOutputStreamInfo(0, &output);
        return Words{input.dwFlags, output.dwFlags};
    };
    EXPECT_EQ(pin.choose(yuy2(1280, 720)), yuy2(1280, 720));
    EXPECT_EQ(flags(), (Words{0xC0B, 0x117}));
    EXPECT_EQ(pin.choose(jpeg(640, 480)), nv12(640, 480));
    // JPEG output takes 0x800 from the input flags (0xC0B to 0x40B) and 0x004 from the output
    // flags (0x117 to 0x113).
    EXPECT_EQ(flags(), (Words{0x40B, 0x113}));
    pin.choose(jpeg(640, 480));
    // Choosing the type that is already set must not set up the encoder a second time.
    EXPECT_EQ(encoder.initCalls, 1);

    // A failed change does not fall back on the earlier 640x480 type: the pin is left without a
    // type and refuses samples until one is set.
    encoder.failInit = true;
    ComPtr<IMFMediaType> type;
    EXPECT_EQ(pin->SetOutputType(0, pin.outputType(jpeg(1280, 720)).Get(), 0), E_FAIL);
    EXPECT_EQ(pin->GetOutputCurrentType(0, &type), MF_E_TRANSFORM_TYPE_NOT_SET);
    EXPECT_EQ(pin.push(sim::makeSample(makePicture(nv12(640, 480)))), MF_E_NOTACCEPTING);
}

TEST_F(Still, APaddedFrameBecomesAFaithfulJpegWithItsItems)
{
    const sim::Format format = nv12(1920, 1080);
    const Camera camera({{sim::kImagePin, {format}}});
    camera.driver->downscaleCode = 8;
    script.makernote = {'M', 'K', 'N', 'T', 1, 2, 3};
    // The sample below carries the same time, 777, and this match is what sets its flash flag.
    script.flashTime = 777;
    sim::PinHost pin = camera.open(0);
    pin.choose(jpeg(1920, 1080));

    const FrameBytes frame = makePicture(format);
    // Rows of 1920 bytes lie 2048 bytes apart, so an encoder that took the buffer as packed would
    // shear the picture.
    const ComPtr<IMFSample> still = pin.pass(sim::make2DSample(frame, 1920, 2048, 777));
    const FrameBytes file = sim::bytesOf(still.Get());
    EXPECT_GE(lumaPsnr(file, frame, format), 35);
    EXPECT_TRUE(contains(file, {0x27, 0x88, 3, 0, 1, 0, 0, 0, 200, 0})) << "the ISO entry";
    EXPECT_TRUE(contains(file, script.makernote));
    EXPECT_TRUE(sim::flashFlagOf(still.Get()));
    const sim::Thumbnail thumbnail = sim::thumbnailOf(still.Get());
    // Code 8 reduces by 16 here: 1920 / 16 = 120, and 1080 / 16 = 67.5 is cut to the even height
    // 66.
    ASSERT_EQ(thumbnail.format, nv12(120, 66));
    EXPECT_LE(thumbnailError(thumbnail, frame, format, 16), 2);
}

TEST_F(Still, EachJpegHasItsOwnQualityAndItsOwnPicture)
{
    const sim::Format format = nv12(160, 96);
    const Camera camera({{sim::kImagePin, {format}}});
    sim::PinHost pin = camera.open(0);
    pin.choose(jpeg(160, 96));
    const FrameBytes frame = makePicture(format);
    const auto sample = sim::makeSample(frame);

    // The largest value lets the first still pass; after that, each lower quality must give a
    // smaller file than the one before.
    std::size_t previousSize = SIZE_MAX;
    for (const auto& [level, quality] : {std::pair{JPEG_SUPER_FINE, 90}, {JPEG_FINE, 70}, {JPEG_NORMAL, 50}}) {
        pin.control()->SetJpegQuality(level);
        const ComPtr<IMFSample> still = pin.pass(sample);
        EXPECT_EQ(encoder.lastQuality, quality);
        EXPECT_LT(sim::bytesOf(still.Get()).size(), previousSize);
        previousSize = sim::bytesOf(still.Get()).size();
        EXPECT_FALSE(sim::flashFlagOf(still.Get())) << "a time of 0 means no flash";
        EXPECT_TRUE(sim::thumbnailOf(still.Get()).pixels.empty());
    }
    script.owner->storeJpegQuality(7);
    // Nine polls are still within the pin's patience, while the loop below shows that ten end in
    // E_FAIL.
    encoder.pollsUntilReady = 9;
    pin.pass(sample);
    EXPECT_EQ(encoder.lastQuality, 50);

    // A JPEG that was flushed, or came too late, must not stand in for a later still whose encode fails.
    ComPtr<IMFSample> result;
    // With 0 and 3 polls the first still is flushed before it is pulled; with 10 and 12 it comes
    // too late. The second still of each round then fails to encode, so S_OK from its pull would
    // mean that the first one's JPEG was handed out.
    for (const int polls : {0, 3, 10, 12}) {
        encoder.failEncode = false;
        encoder.pollsUntilReady = polls;
        ASSERT_EQ(pin.push(sample), S_OK);
        if (polls < 10)
            pin->ProcessMessage(MFT_MESSAGE_COMMAND_FLUSH, 0);
        else
            EXPECT_EQ(pin.pull(result), E_FAIL);
        encoder.failEncode = true;
        ASSERT_EQ(pin.push(sample), S_OK);
        EXPECT_EQ(pin.pull(result), E_FAIL) << polls;
    }
    encoder.failEncode = false;
    encoder.pollsUntilReady = 0;
    // A different picture, so that a JPEG left over from the earlier stills would fail the
    // comparison.
    const FrameBytes other = makePicture(format, 1);
    EXPECT_GE(lumaPsnr(sim::bytesOf(pin.pass(sim::makeSample(other)).Get()), other, format), 30);
    // One number for each of the 13 samples pushed, including those whose encode failed. A flush
    // restarts the count: 0 to 3 are the first four stills, 4 is flushed, 0 fails, 1 is flushed,
    // and 0 to 5 are the rest.
    EXPECT_EQ(script.dumpNumbers, (Words{0, 1, 2, 3, 4, 0, 1, 0, 1, 2, 3, 4, 5}));
}

// 3280 / 16 is odd, so the reduced rows are longer than the thumbnail's.
TEST_F(Still, ThumbnailsAreTheMeansOfTheBlocks)
{
    const Formats formats = {nv12(3280, 160), yuy2(3280, 160), yv12(3280, 160)};
    const Camera camera({{sim::kImagePin, formats}});
    sim::PinHost pin = camera.open(0);
    for (const sim::Format& format : formats) {
        pin.choose(format);
        const FrameBytes frame = makePicture(format);
        for (const int code : {8, 2, 3}) {
            SCOPED_TRACE(testing::Message() << "format " << &format - formats.data() << ", code " << code);
            camera.driver->downscaleCode = code;
            const ComPtr<IMFSample> sample = sim::makeSample(frame);
            // Without JPEG the pin hands back the very sample it took and attaches the thumbnail
            // to that.
            ASSERT_EQ(pin.pass(sample).Get(), sample.Get());
            const sim::Thumbnail thumbnail = sim::thumbnailOf(sample.Get());
            // Code 3 and YV12 frames give no thumbnail, but the frame itself still passes.
            if (code == 3 || format.subtype == MFVideoFormat_YV12) {
                EXPECT_TRUE(thumbnail.pixels.empty());
                continue;
            }
            // Each side is divided by twice the code and made even: 3280 / 16 = 205 becomes 204,
            // and 3280 / 4 = 820 stays.
            ASSERT_EQ(thumbnail.format, code == 8 ? nv12(204, 10) : nv12(820, 40));
            EXPECT_LE(thumbnailError(thumbnail, frame, format, 2 * code), 2);
        }
    }
}

TEST_F(Still, SmallStillsAreTakenAtTwiceTheirSizeAndHalved)
{
    const Camera camera(
        {{sim::kImagePin,
          {nv12(640, 480), yuy2(640, 480), yv12(640, 480), yv12(1280, 960), yuy2(1280, 960), nv12(1280, 960)}}});
    camera.driver->downscaleCode = 8;
    sim::PinHost pin = camera.open(0);
    EXPECT_EQ(pin.choose(nv12(640, 480)), nv12(640, 480)) << "the default sensor";
    // From here on a 640x480 choice is delivered at 1280x960 if the pin can halve its format; YV12
    // keeps its size.
    script.notDefaultSensor = true;
    EXPECT_EQ(pin.choose(yv12(640, 480)), yv12(640, 480)) << "it cannot be reduced";

    for (const sim::Format& wanted : {nv12(640, 480), yuy2(640, 480), jpeg(640, 480)}) {
        const bool packed = wanted == yuy2(640, 480);
        const sim::Format delivered = pin.choose(wanted);
        ASSERT_EQ(delivered, packed ? yuy2(1280, 960) : nv12(1280, 960));
        // What the still should be after halving; for JPEG, that is the NV12 picture that goes
        // into the encoder.
        const sim::Format small = packed ? wanted : nv12(640, 480);
        const FrameBytes frame = makePicture(delivered, wanted == small);
        FrameBytes halved(small.rowBytes() * small.rows());
        using qv::plugin::DownscaleLayout;
        // The expected picture comes from the plugin's own filter, so this test checks that the
        // still is that reduction, not the filter's arithmetic.
        qv::plugin::DownscaleBox({packed ? DownscaleLayout::Packed422 : DownscaleLayout::SemiPlanar420, 1, frame.data(),
                                  halved.data(), 1280, 960, delivered.rowBytes()});

        // A pitch of 2624 exceeds both the 1280-byte rows of NV12 and the 2560-byte rows of YUY2,
        // so both have padding to skip.
        const ComPtr<IMFSample> still = pin.pass(sim::make2DSample(frame, delivered.rowBytes(), 2624));
        if (wanted == small)
            EXPECT_TRUE(sim::bytesOf(still.Get()) == halved);
        else
            EXPECT_GE(lumaPsnr(sim::bytesOf(still.Get()), halved, small), 35);
        const sim::Thumbnail thumbnail = sim::thumbnailOf(still.Get());
        ASSERT_EQ(thumbnail.format, nv12(160, 120));
        // 160x120 is a quarter of the halved still on each side, hence blocks of 4 in `halved`.
        EXPECT_LE(thumbnailError(thumbnail, halved, small, 4), 2);
    }
}

TEST_F(Still, RedEyesAreCorrectedInPlaceInNv12AndYuy2Only)
{
    const Formats formats = {nv12(64, 48), yuy2(64, 48), yv12(64, 48)};
    const Camera camera({{sim::kImagePin, formats}});
    sim::PinHost pin = camera.open(0);
    for (const sim::Format& format : formats) {
        SCOPED_TRACE(&format - formats.data());
        pin.choose(format);
        const FrameBytes frame = makePicture(format);
        FrameBytes corrected = frame;
        // Bytes from one luma sample to the next: 64 / 64 = 1 in NV12, 128 / 64 = 2 in YUY2, where
        // chroma lies between.
        const int lumaStep = format.rowBytes() / 64;
        // The simulated correction inverts every luma byte and leaves chroma alone. For YV12 the
        // loop does nothing, so `corrected` stays equal to the frame.
        for (int i = 0; i < 64 * 48 && format.subtype != MFVideoFormat_YV12; ++i)
            corrected[i * lumaStep] ^= 0xFF;
        const auto through = [&](const ComPtr<IMFSample>& sample) { return sim::bytesOf(pin.pass(sample).Get()); };

        // Needed in each round, because the round before leaves the correction switched on.
        script.owner->SetRedEyeCorrection(0);
        EXPECT_EQ(through(sim::makeSample(frame)), frame);
        script.owner->SetRedEyeCorrection(1);
        // A correction that fails must cost only the correction: the still comes through
        // unchanged.
        script.redEyeFails = true;
        EXPECT_EQ(through(sim::makeSample(frame)), frame);
        script.redEyeFails = false;
        EXPECT_EQ(through(sim::makeSample(frame)), corrected);
        EXPECT_EQ(through(sim::make2DSample(frame, format.rowBytes(), 192)), corrected);
    }
}

} // namespace
} // namespace doubles

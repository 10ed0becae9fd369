/*
 * Tests the pins that pass video through, and the checks on frame buffers that the image pin
 * shares with them. The tests open pins of a simulated camera by their index, choose a format,
 * then push and pull samples. `script` sets what the simulated library finds, such as faces or a
 * makernote, and records what it was given; the driver records the face reports sent to it. A pin
 * holds one frame at a time, so a second push is refused until the first frame is pulled or
 * flushed. The last test works on MediaBufferLock directly, without a pin.
 */
#include "plugin/platform/media_buffer.h"
#include "tests/plugin/doubles/doubles.h"

#include <gtest/gtest.h>

namespace doubles {
namespace {

const sim::Format kNv12{MFVideoFormat_NV12, 64, 48};
const sim::Format kYuy2{MFVideoFormat_YUY2, 64, 48};
const sim::Format kRaw{sim::kRawBayerFormat, 64, 48};
// camera.open() takes a position in this list: 0 is preview, 1 is capture and 2 is raw.
const std::vector<sim::Pin> kPins = {
    {sim::kPreviewPin, {kNv12, kYuy2}}, {sim::kCapturePin, {kNv12}}, {sim::kRawPin, {kRaw}}};

// Shows which error wins when a call is wrong in several ways, and how the pin's state changes
// what it accepts. ProcessInput reports a null sample before a bad stream number, and that before
// bad flags; ProcessOutput reports bad flags before a null status, and that before a wrong buffer
// count.
TEST(Video, WrongCallsGetTheirErrors)
{
    const Camera camera(kPins);
    // Never opened through a camera, so it has no types and no device to ask.
    const ComPtr<IMFTransform> fresh = makeTransform();
    sim::PinHost pin = camera.open(0);
    const ComPtr<IMFMediaType> nv12 = sim::makeVideoType(kNv12);
    const ComPtr<IMFSample> sample = sim::makeSample(makePicture(kNv12));
    ComPtr<IMFMediaType> type;
    ComPtr<IAdvCIExtControl> control;
    // A sample without any buffer, which the pin refuses with E_FAIL.
    ComPtr<IMFSample> empty;
    MFCreateSample(&empty);
    ComPtr<IMFMediaBuffer> buffer;
    sample->GetBufferByIndex(0, &buffer);
    const ComPtr<IMFSample> twoBuffers = sim::makeSample(makePicture(kNv12));
    // Adds the buffer of `sample` as a second one; the pin takes samples with exactly one.
    twoBuffers->AddBuffer(buffer.Get());
    MFT_INPUT_STREAM_INFO info{};
    MFT_OUTPUT_DATA_BUFFER output{};
    DWORD word = 0;

    // The calls are made in this order.
    const std::pair<HRESULT, HRESULT> calls[] = {
        {fresh->GetInputStreamInfo(0, &info), MF_E_TRANSFORM_TYPE_NOT_SET},
        {fresh->GetOutputCurrentType(0, &type), MF_E_TRANSFORM_TYPE_NOT_SET},
        {fresh->GetOutputStatus(&word), MF_E_TRANSFORM_TYPE_NOT_SET},
        {fresh->ProcessInput(0, sample.Get(), 0), MF_E_TRANSFORM_TYPE_NOT_SET},
        {fresh->ProcessOutput(0, 1, &output, &word), MF_E_TRANSFORM_TYPE_NOT_SET},
        {fresh->SetOutputType(0, nv12.Get(), 0), E_UNEXPECTED},
        {sim::query<IAdvCIExtension>(fresh.Get())->GetExtControl(&control), E_UNEXPECTED},
        {fresh->ProcessMessage(MFT_MESSAGE_COMMAND_FLUSH, 0), S_OK},
        {fresh->GetStreamIDs(0, &word, 1, &word), MF_E_BUFFERTOOSMALL},

        {pin->GetInputAvailableType(0, 0, nullptr), E_INVALIDARG},
        {pin->GetInputCurrentType(0, nullptr), E_POINTER},
        {pin->GetOutputAvailableType(1, 0, &type), MF_E_INVALIDSTREAMNUMBER},
        {pin->GetOutputAvailableType(0, 2, &type), MF_E_NO_MORE_TYPES},
        {pin->SetOutputType(0, nv12.Get(), 2), E_INVALIDARG},
        {pin->SetOutputType(0, sim::makeVideoType(kRaw).Get(), 0), MF_E_INVALIDMEDIATYPE},
        {pin->SetInputType(0, nv12.Get(), 0), MF_E_TRANSFORM_TYPE_NOT_SET},
        {pin.push(sample), MF_E_NOTACCEPTING},
        {pin->SetOutputType(0, nv12.Get(), 0), S_OK},
        {pin->SetInputType(0, sim::makeVideoType(kYuy2).Get(), 0), MF_E_INVALIDMEDIATYPE},

        {pin->ProcessInput(1, nullptr, 1), E_POINTER},
        {pin->ProcessInput(1, sample.Get(), 1), MF_E_INVALIDSTREAMNUMBER},
        {pin->ProcessInput(0, sample.Get(), 1), E_INVALIDARG},
        {pin.push(empty), E_FAIL},
        {pin.push(twoBuffers), MF_E_SAMPLE_HAS_TOO_MANY_BUFFERS},
        {pin->ProcessOutput(1, 1, nullptr, nullptr), E_INVALIDARG},
        {pin->ProcessOutput(0, 2, &output, nullptr), E_POINTER},
        {pin->ProcessOutput(0, 2, &output, &word), E_INVALIDARG},
        {pin->ProcessOutput(0, 1, &output, &word), MF_E_TRANSFORM_NEED_MORE_INPUT},

        {pin.push(sample), S_OK},
        {pin->ProcessMessage(MFT_MESSAGE_COMMAND_DRAIN, 0), S_OK},
        {pin->ProcessMessage(MFT_MESSAGE_SET_D3D_MANAGER, 0), E_NOTIMPL},
        {pin.push(sample), MF_E_NOTACCEPTING},
        {pin->SetOutputType(0, nullptr, 0), MF_E_TRANSFORM_CANNOT_CHANGE_MEDIATYPE_WHILE_PROCESSING},
        {pin->ProcessMessage(MFT_MESSAGE_COMMAND_FLUSH, 0), S_OK},
        {pin->ProcessOutput(0, 1, &output, &word), MF_E_TRANSFORM_NEED_MORE_INPUT},
    };
    // The calls were already made while the table was filled, so this loop only compares. A row
    // relies on the state left by those above it: the drain, for instance, keeps the pushed
    // sample, so the type cannot change until the flush drops it.
    for (const auto& call : calls)
        EXPECT_EQ(call.first, call.second) << "call " << &call - calls;
}

TEST(Video, PassesAsTheSameObjectAndRawFramesGainTheirMakernote)
{
    const Camera camera(kPins);
    sim::PinHost capture = camera.open(1);
    EXPECT_EQ(capture.choose(kNv12), kNv12);
    MFT_INPUT_STREAM_INFO input{};
    MFT_OUTPUT_STREAM_INFO output{};
    capture->GetInputStreamInfo(0, &input);
    capture->GetOutputStreamInfo(0, &output);
    // A 64x48 NV12 frame has 64 * 48 * 3 / 2 = 4608 bytes.
    EXPECT_EQ((Words{input.dwFlags, input.cbSize, input.cbMaxLookahead, input.cbAlignment}),
              (Words{0xC0B, 4608, 4608, 64}));
    EXPECT_EQ((Words{output.dwFlags, output.cbSize, output.cbAlignment}), (Words{0x117, 4608, 64}));

    const auto status = [&] {
        // Starts at 9, which is neither answer, so a call that fails without writing shows up in
        // the comparison.
        DWORD accepting = 9;
        DWORD ready = 9;
        capture->GetInputStatus(0, &accepting);
        capture->GetOutputStatus(&ready);
        return Words{accepting, ready};
    };
    const ComPtr<IMFSample> sample = sim::makeSample(makePicture(kNv12));
    ComPtr<IMFSample> result;
    ASSERT_EQ(capture.push(sample), S_OK);
    EXPECT_EQ(status(), (Words{0, 1}));
    ASSERT_EQ(capture.pull(result), S_OK);
    EXPECT_EQ(status(), (Words{1, 0}));
    EXPECT_EQ(result.Get(), sample.Get());
    // Reset() returns the references that remain: just the one in `sample`, so the pin has let go
    // of the frame.
    EXPECT_EQ(result.Reset(), 1u);

    sim::PinHost raw = camera.open(2);
    raw.choose(kRaw);
    const FrameBytes frame = makePicture(kYuy2);
    // The makernote goes in front of the frame's bytes; an empty one leaves them as they were.
    for (const FrameBytes& makernote : {FrameBytes{'M', 'K', 'N', 'T', 7}, FrameBytes{}}) {
        script.makernote = makernote;
        result = raw.pass(sim::makeSample(frame, 1234));
        FrameBytes expected = makernote;
        expected.insert(expected.end(), frame.begin(), frame.end());
        EXPECT_EQ(sim::bytesOf(result.Get()), expected);
        LONGLONG time = 0;
        LONGLONG duration = 0;
        result->GetSampleTime(&time);
        result->GetSampleDuration(&duration);
        // The sample that comes out must keep the time and duration of the one that went in.
        EXPECT_EQ(std::pair(time, duration), std::pair(1234LL, sim::kFrameDuration));
    }
    EXPECT_EQ(raw.push(sim::makeSample(frame)), S_OK);
    EXPECT_EQ(raw.push(sim::makeSample(frame)), MF_E_NOTACCEPTING);
    // One frame on the capture pin, two passed on the raw pin and one left pending there make 4;
    // the refused push does not count.
    EXPECT_EQ(script.videoFrames, 4) << "each frame that a pin took tells the controller once";
}

TEST(Video, FacesSteerAreReportedOrAreDrawnAsRequested)
{
    const Camera camera(kPins);
    sim::PinHost preview = camera.open(0);
    sim::PinHost capture = camera.open(1);
    capture.choose(kNv12);
    script.owner->forwardFaceRequest({.flags = 0});
    EXPECT_EQ(script.maxFaces, -1) << "nothing is made until faces are wanted";
    // The bottom edge, 500, lies far below the 48 rows of the frame, so drawing has to clip it
    // while the report gives it as it is.
    script.faces = {{8, 10, 40, 500}};

    for (const sim::Format& format : {kNv12, kYuy2}) {
        preview.choose(format);
        const FrameBytes frame = makePicture(format);
        // Bit 1 steers the camera by the faces, 2 reports them to the driver and 4 draws them; 0
        // comes last to show that a request can be withdrawn.
        for (const std::uint32_t flags : {1, 2, 4, 7, 0}) {
            SCOPED_TRACE(testing::Message() << "flags " << flags << ", row of " << format.rowBytes());
            script.owner->forwardFaceRequest({.flags = flags, .maxFaces = 25});
            // With flags 7 the stream is active, and the frame must then come out without the
            // drawing even though bit 4 is set.
            script.streamActive = flags == 7;
            // These records are cleared in each round, or a result of the round before could pass
            // for one of this round.
            script.steeringFaces = -1;
            script.analysedLuma.clear();
            camera.driver->completions.clear();
            capture.pass(sim::makeSample(makePicture(kNv12)));
            EXPECT_TRUE(script.analysedLuma.empty()) << "only device stream 0 is analysed";

            // In the round with flags 2 the rows lie 192 bytes apart, so the padding must be left
            // out of the analysed luma.
            const auto sample = flags == 2 ? sim::make2DSample(frame, format.rowBytes(), 192) : sim::makeSample(frame);
            const FrameBytes shown = sim::bytesOf(preview.pass(sample).Get());
            // The request asks for 25 faces, but no more than 10 are passed on.
            EXPECT_EQ(script.maxFaces, 10);
            EXPECT_EQ(script.analysedLuma, flags ? lumaOf(frame, format) : FrameBytes());
            EXPECT_EQ(script.steeringFaces, flags & 1 ? 1 : -1);

            Words report = {0x8F496EB9, 0x4A284610, 0x1D16DBB5, 0x70C3D2A1, 0, 2, flags, 1, 8, 10, 40, 500};
            // The list above has only 12 words, so it must grow before word 48 is written; the new
            // words are 0.
            report.resize(52);
            report[48] = 10;
            // One report if bit 2 is set, otherwise an empty list.
            EXPECT_EQ(camera.driver->completions, std::vector<Words>(flags & 2 ? 1 : 0, report));
            if (flags == 4)
                EXPECT_EQ(lumaOf(shown, format)[47 * 64 + 39], 195);
            else
                EXPECT_EQ(shown, frame);
        }
    }
}

TEST(Buffers, ShortOnesAreRefusedOnEveryPin)
{
    const sim::Format padded{MFVideoFormat_NV12, 64, 48, 80};
    const sim::Format jpeg{MFImageFormat_JPEG, 64, 48};
    const Camera camera(
        {{sim::kPreviewPin, {padded, kYuy2}}, {sim::kImagePin, {padded, kYuy2}}, {sim::kRawPin, {kRaw}}});
    sim::PinHost pins[] = {camera.open(0), camera.open(1), camera.open(2)};
    // Thumbnails, faces and red-eye correction are all switched on, so that the code behind them
    // also meets the smallest buffers, with a face that reaches far outside the frame.
    camera.driver->downscaleCode = 1;
    script.faces = {{2, 2, 999, 999}};
    script.owner->forwardFaceRequest({.flags = 7});
    script.owner->SetRedEyeCorrection(1);

    // NV12 has 48 luma and 24 chroma rows. The first 71 take the full stride of 80, but the last
    // needs only its 64 pixels: 5744 bytes in all.
    constexpr int kPaddedBytes = 80 * 71 + 64;
    const struct {
        int pin;
        sim::Format format;
        std::size_t leastBytes;
    } cases[] = {{0, kNv12, kPaddedBytes}, {0, kYuy2, 6144}, {1, kNv12, kPaddedBytes},
                 {1, jpeg, kPaddedBytes},  {1, kYuy2, 6144}, {2, kRaw, 3072}};
    for (const auto& c : cases) {
        SCOPED_TRACE(&c - cases);
        sim::PinHost& pin = pins[c.pin];
        const sim::Format delivered = pin.choose(c.format);
        // A refused sample leaves nothing pending; otherwise the next push would get
        // MF_E_NOTACCEPTING instead.
        for (const std::size_t length : {std::size_t{0}, std::size_t{1}, c.leastBytes - 1})
            EXPECT_EQ(pin.push(sim::makeSample(FrameBytes(length))), MF_E_BUFFERTOOSMALL);
        // On the raw pin, 16 rows at a pitch of 256 span 4096 bytes, more than the 3072 of a
        // packed frame, so the check has to go by rows and pitch rather than by total size.
        const FrameBytes thirdOfTheRows(delivered.rowBytes() * 16);
        EXPECT_EQ(pin.push(sim::make2DSample(thirdOfTheRows, delivered.rowBytes(), 256)), MF_E_BUFFERTOOSMALL);
        // The exact minimum must be accepted, without the spare stride after the last row.
        EXPECT_NO_THROW(pin.pass(sim::makeSample(FrameBytes(c.leastBytes))));
    }
}

TEST(Buffers, ALockFindsTheFirstRowAndChecksTheLast)
{
    using namespace qv::plugin;
    const sim::Platform platform;
    // Gives the first byte of the top row, or -1, which no byte can be, if the lock is refused.
    const auto firstByte = [](const ComPtr<IMFSample>& sample, const FrameGeometry& geometry) {
        ComPtr<IMFMediaBuffer> buffer;
        sample->GetBufferByIndex(0, &buffer);
        MediaBufferLock pixels(buffer.Get());
        return SUCCEEDED(pixels.Lock(geometry)) ? *pixels.firstRow() : -1;
    };
    const FrameBytes bytes = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    const auto plain = sim::makeSample(bytes);
    // Three rows of 4 bytes stored from the bottom up: the top row starts at 2 * 4 = 8.
    EXPECT_EQ(firstByte(plain, {StreamFormat::Yuy2, {2, 3}, -4}), 8) << "bottom-up";
    EXPECT_EQ(firstByte(plain, {StreamFormat::Nv12, {4, 2}, -4}), -1) << "its chroma would lie before the buffer";
    EXPECT_EQ(firstByte(plain, {StreamFormat::Nv12, {4, 2}, 2}), -1) << "rows overlap";
    // LONG_MIN has no positive counterpart in a LONG, so a plain negation of the stride would
    // overflow.
    EXPECT_EQ(firstByte(plain, {StreamFormat::Nv12, {4, 2}, LONG_MIN}), -1);
    // Two bytes for each of 0x80000000 pixels make 2^32, which wraps to 0 in 32 bits and would
    // seem to fit.
    EXPECT_EQ(firstByte(plain, {StreamFormat::Yuy2, {0x80000000, 2}, 0}), -1);
    // 12 bytes in rows of 4 make 3 rows, just enough for 2 of luma and 1 of chroma; rows of 6,
    // below, make only 2.
    EXPECT_EQ(firstByte(sim::make2DSample(bytes, 4, 16), {StreamFormat::Nv12, {4, 2}, 0}), 0);
    EXPECT_EQ(firstByte(sim::make2DSample(bytes, 6, 16), {StreamFormat::Nv12, {4, 2}, 0}), -1) << "too few rows";
}

} // namespace
} // namespace doubles

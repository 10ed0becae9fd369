// The registered DLL under its two hosts: the capture pipeline and the Kernel Streaming proxy.
#include "tests/system/loop/support.h"
#include "tests/system/stills/makernote.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <numeric>

namespace sim {
namespace {

const Format kVideo{MFVideoFormat_NV12, 64, 48};
const Format kRaw{kRawBayerFormat, 200, 40};

// Tests run between registering and unregistering the DLL. The rig starts with its camera closed,
// because each test builds the host itself. If registration fails, the ASSERT in SetUp() keeps the
// test body from running.
class Registered : public testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(call("DllRegisterServer"), S_OK); }

    void TearDown() override
    {
        // By now the locals of the test body are destroyed, and their COM references with them. A
        // transform or source kept in a member of the fixture would still be alive here and could
        // stop the DLL from being unloadable.
        expectCleanEnd(rig);
        EXPECT_TRUE(rig.library().canUnload());
        EXPECT_EQ(call("DllUnregisterServer"), S_OK);
    }

    HRESULT call(const char* name) const { return rig.library().exported<HRESULT WINAPI()>(name)(); }

    ComPtr<DeviceSource> makeSource() const
    {
        // The order counts: a PinHost names its pin by index, 0 for the preview and 1 for raw.
        return make<DeviceSource>(&driver, std::vector<Pin>{{kPreviewPin, {kVideo}}, {kRawPin, {kRaw}}});
    }

    // Declared before `driver`, which is bound to a part of it.
    CameraRig rig{{.open = false}};
    CameraDriver& driver = rig.driver();
};

ComPtr<IMFTransform> createTransform()
{
    ComPtr<IMFTransform> transform;
    // This goes through the registration, so it works only while the DLL is registered.
    check(CoCreateInstance(CLSID_Plugin, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(transform.GetAddressOf())),
          "CoCreateInstance");
    return transform;
}

/// Whether 3A answers a darker scene with a longer exposure.
bool followsTheLight(CameraRig& rig)
{
    // A quarter of the light calls for about four times the exposure, and more than twice within
    // 15 frames is enough to pass. The light stays dimmed afterwards, so a second call starts from
    // a quarter and ends at a sixteenth.
    const double before = rig.step(15).registers.totalExposure();
    rig.camera().light.lux /= 4;
    return rig.step(15).registers.totalExposure() > 2 * before;
}

TEST_F(Registered, ThePinsShareOneControlUntilTheLastHasGone)
{
    const ComPtr<DeviceSource> source = makeSource();
    // Held in optionals so that the pins can be destroyed one at a time, in the order the test
    // wants.
    std::optional<PinHost> preview(std::in_place, createTransform(), *source.Get(), 0);
    std::optional<PinHost> raw(std::in_place, createTransform(), *source.Get(), 1);
    EXPECT_EQ(source->controlUsers(), 2u);
    EXPECT_EQ(preview->control().Get(), raw->control().Get());
    // Two pins have connected, yet the host kind is set once, because the second pin joined the
    // control of the first.
    ASSERT_EQ(driver.calls(Op::SetHostKind).size(), 1u);
    EXPECT_EQ(valueAt(driver.calls(Op::SetHostKind)[0].data, 0), 0u);

    preview->choose(kVideo);
    const ComPtr<IMFSample> sample = makeSample(Nv12(kVideo.width, kVideo.height).bytes);
    // The same pointer comes back: the preview sample is handed on, not replaced by another one.
    EXPECT_EQ(preview->pass(sample).Get(), sample.Get());

    rig.start();
    preview.reset();
    EXPECT_EQ(source->controlUsers(), 1u);
    EXPECT_TRUE(followsTheLight(rig)) << "3A outlives the pin that started it";
    EXPECT_FALSE(rig.library().canUnload());

    // With the last pin gone the control must go too. The source is back to the one reference held
    // by this test, and a darker scene no longer changes the exposure.
    raw.reset();
    EXPECT_EQ(source->controlUsers(), 0u);
    EXPECT_EQ(source->references(), 1u);
    EXPECT_FALSE(followsTheLight(rig));
}

TEST_F(Registered, EachRawFrameFollowsASoundMakernote)
{
    // The temporary pointer to the source is released at the end of this statement, so the test
    // itself holds no reference to it from here on.
    PinHost raw(createTransform(), *makeSource().Get(), 1);
    raw.choose(kRaw);
    FrameBytes frame(kRaw.rowBytes() * kRaw.rows());
    // The values wrap after 255, so each run of 256 bytes counts up once. A frame delivered a few
    // bytes out of place would not compare equal.
    std::iota(frame.begin(), frame.end(), std::uint8_t{0});
    rig.start();

    std::vector<std::uint32_t> checksums;
    for (int shot = 0; shot < 3; ++shot) {
        const FrameBytes delivered = bytesOf(raw.pass(makeSample(frame)).Get());
        // The makernote comes first and the untouched frame last, so the difference in size is the
        // makernote's length. The check has to stop the test, because last() and first() below
        // need a delivery at least as long as the frame.
        ASSERT_GT(delivered.size(), frame.size());
        EXPECT_TRUE(std::ranges::equal(ByteSpan(delivered).last(frame.size()), frame));

        const ByteSpan makernote = ByteSpan(delivered).first(delivered.size() - frame.size());
        constexpr std::uint16_t kRawFrameRecord = 0x100;
        const ByteSpan geometry = checkedMakernote(makernote).at(kRawFrameRecord);
        EXPECT_EQ(valueAt<int>(geometry, 4), kRaw.width);
        EXPECT_EQ(valueAt<int>(geometry, 8), kRaw.height);
        checksums.push_back(valueAt(makernote, kMakernoteChecksumOffset));
        rig.step(5);
    }
    EXPECT_NE(checksums[1], checksums[2]) << "3A has written into it meanwhile";
}

/// Smooth shading with a fine grain on top, different in each channel.
FrameBytes shadedFrame(const Format& format)
{
    FrameBytes frame(static_cast<std::size_t>(format.rowBytes()) * format.rows());
    for (std::size_t i = 0; i < frame.size(); ++i) {
        const int row = static_cast<int>(i / format.rowBytes());
        // Columns are counted in bytes, not pixels, so neighbouring samples of different channels
        // get different values.
        const int column = static_cast<int>(i % format.rowBytes());
        const int grain = static_cast<int>((i * 2654435761u) >> 29);
        // The shading runs from 40 to 119 before the grain is added. Column 30 of row 10 gives
        // 240, which is 80 after the remainder, 40 after halving, and so 80 in all.
        frame[i] = static_cast<std::uint8_t>(40 + (column * 7 + row * 3) % 160 / 2 + grain);
    }
    return frame;
}

/// The largest distance of an NV12 thumbnail from the means of the still's blocks, each channel on its own: a
/// block is edge x edge samples of luma or of one chroma channel. YUY2 is reduced by whole pixel pairs, so each
/// output luma is the mean of every other sample over twice the edge, and only even output rows keep chroma.
double largestError(const Thumbnail& thumbnail, const FrameBytes& still, const Format& format, int edge)
{
    const bool packed = format.subtype == MFVideoFormat_YUY2;
    const int width = thumbnail.format.width;
    const int height = thumbnail.format.height;
    double largest = 0;
    const auto compare = [&](double mean, std::size_t at) {
        largest = std::max(largest, std::abs(mean - thumbnail.pixels.at(at)));
    };
    // Averages rows x edge samples of one channel. columnStep is the distance in bytes between two
    // of them: 1 for NV12 luma, 2 for its interleaved chroma, 4 for one channel of YUY2.
    const auto mean = [&](int top, int rowStep, int left, int columnStep, int rows, std::size_t planeStart) {
        double sum = 0;
        for (int y = 0; y < rows; ++y) {
            for (int x = 0; x < edge; ++x)
                sum += still[planeStart + static_cast<std::size_t>(top + y * rowStep) * format.rowBytes() + left +
                             x * columnStep];
        }
        return sum / (rows * edge);
    };
    const std::size_t chromaPlane = static_cast<std::size_t>(format.rowBytes()) * format.height;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const int pair = x / 2;
            if (packed) {
                // YUY2 stores two pixels in four bytes, as Y U Y V. With an edge of 16, output
                // pixel 3 belongs to pair 1 and is its second luma, so it starts at byte 4 * 16 +
                // 2 = 66, and its 16 samples span 32 pixels.
                compare(mean(y * edge, 1, 4 * pair * edge + 2 * (x % 2), 4, edge, 0), std::size_t(y) * width + x);
                if (y % 2 == 0)
                    compare(mean(y * edge, 1, 4 * pair * edge + 1 + 2 * (x % 2), 4, edge, 0),
                            std::size_t(width) * height + std::size_t(y / 2) * width + x);
            } else {
                compare(mean(y * edge, 1, x * edge, 1, edge, 0), std::size_t(y) * width + x);
                // Chroma has half the rows, and its two channels alternate. With an edge of 16,
                // output row 2 and column 3 start at chroma row 16 and byte 33, the second
                // channel.
                if (y % 2 == 0)
                    compare(mean(y / 2 * edge, 1, 2 * pair * edge + x % 2, 2, edge, chromaPlane),
                            std::size_t(width) * height + std::size_t(y / 2) * width + x);
            }
        }
    }
    return largest;
}

TEST_F(Registered, ThumbnailsOfEightMegapixelStillsAreTheMeansOfTheirBlocks)
{
    // Reduced by 16, the height gives exactly 154 rows, but the width gives 205 samples, of which
    // an even 204 are kept.
    constexpr int kWidth = 3280;
    constexpr int kHeight = 2464;
    const Format nv12{MFVideoFormat_NV12, kWidth, kHeight};
    const Format yuy2{MFVideoFormat_YUY2, kWidth, kHeight};
    const auto source = make<DeviceSource>(&driver, std::vector<Pin>{{kImagePin, {nv12, yuy2}}});
    PinHost image(rig.library().createTransform(), *source.Get(), 0);
    driver.identity.downscaleCode = 8;

    for (const Format& wanted : {nv12, Format{MFImageFormat_JPEG, kWidth, kHeight}, yuy2}) {
        const Format delivered = image.choose(wanted);
        // The still is drawn in the format that choose() hands back, which need not be the one
        // asked for, as with JPEG.
        const FrameBytes still = shadedFrame(delivered);
        // The 64 bytes of padding expose code that takes rows as packed: it would slip by 64 bytes
        // more with each row.
        const int pitch = delivered.rowBytes() + 64;
        const Thumbnail thumbnail = thumbnailOf(image.pass(make2DSample(still, delivered.rowBytes(), pitch)).Get());
        // 3280 / 16 is odd: the reduced rows are one sample longer than the thumbnail's.
        ASSERT_EQ(thumbnail.format, (Format{MFVideoFormat_NV12, 204, 154}));
        const double error = largestError(thumbnail, still, delivered, 16);
        std::cout << (wanted.subtype == MFImageFormat_JPEG ? "JPEG"
                      : wanted == nv12                     ? "NV12"
                                                           : "YUY2")
                  << " thumbnail: at most " << error << " levels from the block means\n";
        // This bounds the worst single sample, not the average over the thumbnail.
        EXPECT_LE(error, 2);
    }
}

TEST_F(Registered, TheKsProxyGetsAControlOfItsOwnThatRuns3A)
{
    const auto proxy = make<KsProxy>(&driver);
    ASSERT_EQ(proxy->aggregate(CLSID_KSPlugin), S_OK);
    // Being aggregated must not add a counted reference to the outer object, or the two would keep
    // each other alive.
    EXPECT_EQ(proxy->references(), 1u);
    EXPECT_EQ(valueAt(driver.calls(Op::SetHostKind).at(0).data, 0), 1u);

    for (const wchar_t* iid : {L"{CD04B478-169B-40AA-91D2-E0C4E041C703}", L"{C342FB70-CDED-46EF-8F18-D2A2F7E9F9A8}",
                               L"{4AAD740B-C637-4319-96AC-3071B589010B}", L"{79F954AA-DBAC-440F-9C89-5F74B37A046C}",
                               L"{B925C6BB-5CC3-40F0-B275-4124029D4E7E}"}) {
        // In COM aggregation an inner interface passes its reference counting and its IUnknown on
        // to the outer object. So the proxy's count rises to 2, and the identity found through the
        // interface is the proxy's. The pointer is released on each turn, which is why the count
        // is 2 every time.
        const auto controls = query<IUnknown>(proxy->identity(), guid(iid));
        EXPECT_EQ(proxy->references(), 2u);
        EXPECT_EQ(query<IUnknown>(controls.Get()).Get(), proxy->identity());
    }

    rig.start();
    EXPECT_TRUE(followsTheLight(rig));
    const auto control = query<IAdvCIExtControl>(proxy->identity());
    EXPECT_EQ(control->SetSceneMode(SCENE_MODE_SUNSET), S_OK);
    EXPECT_EQ(driver.queues.control(set::kExtended, request::kScene).word(2), 0x40u);
    EXPECT_EQ(control->SetJpegQuality(JPEG_FINE), E_NOTIMPL);
}

TEST_F(Registered, AnAnswerMayEndAfterTheWordThatCounts)
{
    // The type and both faults are in place before the pin is connected, because the check on
    // EnableEvent follows straight after that.
    driver.identity.cameraType = 1;
    driver.inject({.kind = Fault::Short, .only = Op::GetCameraType});
    driver.inject({.kind = Fault::Short, .only = Op::GetStabilisation});
    const PinHost preview(createTransform(), *makeSource().Get(), 0);
    EXPECT_TRUE(driver.calls(Op::EnableEvent).empty()) << "the camera's own ISP runs 3A";

    // Starts as FALSE, so a getter that reports success without writing an answer is caught.
    BOOL stabilises = FALSE;
    EXPECT_EQ(preview.control()->SetFeature(FID_VIDEO_STABLIZATION, TRUE), S_OK);
    EXPECT_EQ(preview.control()->GetFeature(FID_VIDEO_STABLIZATION, &stabilises), S_OK);
    EXPECT_TRUE(stabilises);
}

} // namespace
} // namespace sim

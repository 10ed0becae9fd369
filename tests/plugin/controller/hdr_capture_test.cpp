// The HDR capture's buffers against the simulated driver, from the image pin's type to the end of a capture.
#include "plugin/hdr/hdr_capture.h"

#include "sim/windows/device_source.h"
#include "sim/windows/driver/camera_driver.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace qv::plugin {
namespace {

using sim::Op;

// The index counts 32-bit words, so index 5 reads bytes 20 to 23 of the call's data.
std::uint32_t wordOf(const sim::Call& call, std::size_t index)
{
    return sim::valueAt<std::uint32_t>(call.data, 4 * index);
}

class HdrCapture : public testing::Test {
protected:
    HdrCapture() { hdr.applySettings({.flags = ADVCI_HDR_SETTINGS::kOn}); }

    /// The frame size is set apart, for it may be one that no buffer could hold.
    HRESULT configure(const sim::Format& format)
    {
        const ComPtr<IMFMediaType> type = sim::makeVideoType({format.subtype, 2, 2, format.stride});
        // Written second, the size replaces the 2 x 2 the type was made with, while the stride
        // stays as given. A stride narrower than the width thus reaches SetStillMediaType too.
        MFSetAttributeSize(type.Get(), MF_MT_FRAME_SIZE, format.width, format.height);
        return hdr.SetStillMediaType(PINNAME_IMAGE, type.Get());
    }

    std::vector<std::uint32_t> allocatedSizes() const
    {
        std::vector<std::uint32_t> sizes;
        for (const sim::Call& call : driver->calls(Op::AllocateBuffer))
            sizes.push_back(wordOf(call, 0));
        return sizes;
    }

    // Members are destroyed in reverse order, so the capture goes before the driver its channel
    // was made from, and the platform outlasts both.
    sim::Platform platform;
    ComPtr<sim::CameraDriver> driver = sim::make<sim::CameraDriver>(sim::Identity{}, sim::Scene::chart());
    CAdvCIHDR hdr{DriverChannel(*driver.Get())};
};

TEST_F(HdrCapture, BuffersHoldPackedRowsWhateverThePinsRowsAreLike)
{
    // Each case expects 128 x 96 x 3 / 2 = 18432 bytes a buffer. With its padding kept, the
    // 160-byte stride would need 23040, and YUY2 at two bytes a pixel would need 24576.
    const struct {
        sim::Format format;
        std::uint32_t frameBytes;
        std::uint32_t registeredStride; ///< the pin's own
        std::size_t buffers;            ///< a YUY2 still has an output buffer of its own
    } cases[] = {
        {{MFVideoFormat_NV12, 128, 96}, 128 * 96 * 3 / 2, 128, 3},
        {{MFVideoFormat_NV12, 128, 96, 160}, 128 * 96 * 3 / 2, 160, 3},
        {{MFVideoFormat_YUY2, 128, 96}, 128 * 96 * 3 / 2, 256, 4},
    };
    for (const auto& still : cases) {
        SCOPED_TRACE(still.format.stride);
        // Emptied for each round, since the checks below count the allocations and registrations
        // of this round alone.
        driver->clearLog();
        ASSERT_EQ(configure(still.format), S_OK);
        ASSERT_TRUE(hdr.PrepareBuffers());
        hdr.SendBuffers();
        EXPECT_EQ(allocatedSizes(), std::vector<std::uint32_t>(still.buffers, still.frameBytes));
        const std::vector<sim::Call> registered = driver->calls(Op::HdrRegisterInputs);
        ASSERT_EQ(registered.size(), 1u);
        EXPECT_EQ(wordOf(registered[0], 0), still.frameBytes);
        EXPECT_EQ(wordOf(registered[0], 1), 128u);
        EXPECT_EQ(wordOf(registered[0], 2), 96u);
        EXPECT_EQ(wordOf(registered[0], 3), still.registeredStride);
        hdr.FreeBuffers();
        EXPECT_EQ(driver->hdr.accelerator.liveBuffers(), 0u);
        // No Capture runs in this test, so the driver's side is ended by hand before the next
        // round registers its inputs.
        driver->hdr.endCapture();
    }
}

TEST_F(HdrCapture, RefusesAFormatWhoseFrameCannotBeAllocated)
{
    ASSERT_EQ(configure({MFVideoFormat_NV12, 128, 96}), S_OK);
    // S_FALSE is still a success code: the pin is ignored and the 128 x 96 type set before stays
    // in force.
    EXPECT_EQ(hdr.SetStillMediaType(sim::kPreviewPin, sim::makeVideoType({MFVideoFormat_NV12, 64, 48}).Get()), S_FALSE);
    EXPECT_TRUE(hdr.PrepareBuffers()) << "another pin's type changes nothing";
    hdr.FreeBuffers();

    // 65536 x 65535 luma bytes just fit in 32 bits, but with chroma the frame takes 6,442,352,640
    // and does not. The second format has a stride of 100 below its width of 128, the third no
    // width at all.
    for (const sim::Format& format :
         {sim::Format{MFVideoFormat_NV12, 65536, 65535}, sim::Format{MFVideoFormat_NV12, 128, 96, 100},
          sim::Format{MFVideoFormat_NV12, 0, 96}}) {
        SCOPED_TRACE(format.width);
        driver->clearLog();
        EXPECT_TRUE(FAILED(configure(format)));
        // A refused type must also displace the good one set earlier, or this would succeed with
        // 128 x 96 buffers.
        EXPECT_FALSE(hdr.PrepareBuffers());
        EXPECT_TRUE(driver->calls(Op::AllocateBuffer).empty());
    }
}

TEST_F(HdrCapture, EndsWithTheMiddleExposureAndUsesItsBuffersUp)
{
    // This module carries no ISP programs, so the pipe fails at its first ISP stage.
    ASSERT_EQ(configure({MFVideoFormat_NV12, 128, 96}), S_OK);
    ASSERT_TRUE(hdr.PrepareBuffers());
    hdr.SendBuffers();
    // Words 0 to 3 are the frame's bytes, width, height and stride. Word 5 is taken as the middle
    // exposure's buffer, which the report must name again.
    const std::uint32_t middle = wordOf(driver->calls(Op::HdrRegisterInputs).at(0), 5);

    hdr.Capture();
    const std::vector<sim::Call> reports = driver->calls(Op::HdrReportResult);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(wordOf(reports[0], 0), 1u);
    EXPECT_EQ(wordOf(reports[0], 1), 1u) << "the driver must copy a picture out of an input";
    EXPECT_EQ(wordOf(reports[0], 2), middle);
    EXPECT_EQ(driver->calls(Op::HdrEnd).size(), 1u);
    EXPECT_EQ(driver->hdr.accelerator.liveBuffers(), 1u) << "only the driver's own output buffer is left";
    EXPECT_TRUE(driver->hdr.endCapture());

    // A second trigger finds nothing to run on.
    driver->clearLog();
    hdr.Capture();
    EXPECT_TRUE(driver->calls().empty());
    EXPECT_EQ(driver->violations(), std::vector<std::string>{});
}

TEST_F(HdrCapture, WithDumpsOnWritesTheInputsAndTheResult)
{
    const std::filesystem::path folder = L"C:\\Zarvel\\Dump\\MFT0";
    const auto file = [&](int index) { return folder / ("HDR_128x96_0000_" + std::to_string(index) + ".nv12"); };
    // A dump left by an earlier run would satisfy the size check below, so it is removed first.
    // Removing a file that does not exist is no error.
    for (const int index : {0, 1, 2, 10})
        std::filesystem::remove(file(index));

    hdr.applySettings({.flags = ADVCI_HDR_SETTINGS::kOn | ADVCI_HDR_SETTINGS::kDump});
    ASSERT_EQ(configure({MFVideoFormat_NV12, 128, 96, 160}), S_OK);
    ASSERT_TRUE(hdr.PrepareBuffers());
    hdr.SendBuffers();
    hdr.Capture();
    for (const int index : {0, 1, 2, 10}) {
        // The pin's stride is 160, yet a dump holds 18432 bytes, so its rows are packed. For a
        // missing file file_size throws, which fails the test too.
        EXPECT_EQ(std::filesystem::file_size(file(index)), 128u * 96 * 3 / 2) << index;
        std::filesystem::remove(file(index));
    }
    EXPECT_EQ(wordOf(driver->calls(Op::HdrReportResult).at(0), 1), 1u);
}

} // namespace
} // namespace qv::plugin

// The decoding of what the driver sends, and the packing of what it gets. Every record is laid out by hand.
#include "plugin/controller/portable/dvs_setup.h"
#include "plugin/controller/portable/exposure_ring.h"
#include "plugin/controller/portable/isp_upload.h"
#include "plugin/controller/portable/sensor_mode.h"
#include "plugin/controller/portable/statistics_frame.h"
#include "plugin/controller/portable/stream.h"
#include "sim/tuning/byte_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>

namespace qv::plugin {
namespace {

using sim::ByteVector;
using sim::ByteWriter;
using Numbers = std::vector<int>;

// Pads the bytes with zeros to the record's size, so a test writes just the fields it needs.
template <typename Record>
Record recordOf(ByteWriter bytes)
{
    return ByteReader(bytes.at(sizeof(Record)).bytes()).read<Record>();
}

// ---- The sensor's mode

struct Readout {
    std::array<int, 4> crop; ///< first column and line, last column and line
    std::array<int, 2> output;
    std::array<int, 2> binning{1, 1};
    std::array<int, 2> window{};
};

std::optional<SensorReadout> decode(const Readout& mode)
{
    ByteWriter bytes;
    bytes.u32(96'000'000).u16s({2400, 1200, 11, 12, 13, 14});
    bytes.u16s({mode.crop[0], mode.crop[1], mode.crop[2], mode.crop[3], mode.output[0], mode.output[1]});
    // The word at byte 40 repeats the window's width, so it is nonzero exactly when a case sets a
    // window.
    bytes.u8(mode.binning[0]).u8(mode.binning[1]).u16s({mode.window[0], mode.window[1]}).at(40).u32(mode.window[0]);
    return decodeSensorMode(recordOf<ADVCI_SENSOR_MODE>(bytes));
}

/// The crop as its 12 bytes lie; empty for a mode that is refused.
Numbers cropOf(const Readout& mode)
{
    const auto readout = decode(mode);
    if (!readout)
        return {};
    // Four 16-bit numbers for offset and size, then four single bytes for the two scales, each a
    // share followed by its whole.
    ByteReader crop(bytesAt(&readout->crop, sizeof readout->crop));
    return {crop.u16(), crop.u16(), crop.u16(), crop.u16(), crop.u8(), crop.u8(), crop.u8(), crop.u8()};
}

TEST(DriverRecords, ASensorModeGivesTimingAndCrop)
{
    constexpr std::array kFullHd{0, 0, 1919, 1079};
    // The third mode puts out 1280 of 1920 columns, 170 of 255, and 270 lines binned by two, thus
    // 540 of 1080 or 127 of 255. A window of 1280 x 720 is centred: (1920 - 1280) / 2 = 320. The
    // refused modes have a binning or an output of 0, a last column before the first, a width of
    // 65536, which 16 bits cannot hold, and a window wider than the crop.
    const std::pair<Readout, Numbers> cases[] = {
        {{kFullHd, {1920, 1080}}, {0, 0, 1920, 1080, 255, 255, 255, 255}},
        {{kFullHd, {960, 540}, {2, 2}}, {0, 0, 1920, 1080, 255, 255, 255, 255}},
        {{{8, 4, 1927, 1083}, {1280, 270}, {1, 2}}, {8, 4, 1920, 1080, 170, 255, 127, 255}},
        {{kFullHd, {1920, 1080}, {1, 1}, {1280, 720}}, {320, 180, 1281, 721, 127, 255, 127, 255}},
        {{kFullHd, {1920, 1080}, {1, 0}}, {}},
        {{kFullHd, {0, 1080}}, {}},
        {{{100, 0, 99, 1079}, {1920, 1080}}, {}},
        {{{0, 0, 65535, 1079}, {1920, 1080}}, {}},
        {{kFullHd, {1920, 1080}, {1, 1}, {2000, 720}}, {}},
    };
    for (const auto& [mode, crop] : cases)
        EXPECT_EQ(cropOf(mode), crop);

    const SensorReadout binned = decode({kFullHd, {960, 540}, {2, 2}}).value();
    const qv_aiq_sensor_timing& timing = binned.timing;
    EXPECT_EQ(timing.pixel_clock_mhz, 96.0f);
    // Blanking is worked out and not sent: 1200 lines in the frame less 540 put out leave 660.
    EXPECT_EQ(
        (Numbers{timing.line_length, timing.frame_length, timing.vertical_blanking, timing.min_fine_integration,
                 timing.fine_integration_margin, timing.min_coarse_integration, timing.coarse_integration_margin}),
        (Numbers{2400, 1200, 660, 11, 12, 13, 14}));
    EXPECT_FLOAT_EQ(binned.nonBlankRatio(600), 0.5f);
    // A readout without timing must give 0, not the result of a division by its missing frame
    // length.
    EXPECT_EQ(SensorReadout().nonBlankRatio(600), 0.0f);
}

// ---- Statistics

TEST(DriverRecords, StatisticsMustHoldTheirGrid)
{
    // The parameters are 64 bits wide so that negative and very large numbers can be passed in and
    // reach the record as 32-bit words.
    const auto infoOf = [](std::int64_t width, std::int64_t height) {
        return recordOf<ADVCI_STATISTICS_INFO>(ByteWriter().at(20).u32s({width, height, width, height, 16, 4, 13}));
    };
    // The words 25 and 10 are the low and high half of one time: (10 x 2^32 + 25) / 10 is 2^32 + 2
    // in whole microseconds, a result that does not fit in 32 bits.
    const auto bufferOf = [](std::int64_t flash, std::int64_t cellOffset, std::size_t length) {
        return ByteWriter().u32(flash).at(8).u32s({25, 10, cellOffset}).at(length).bytes();
    };

    const ByteVector whole = bufferOf(2, 40, 40 + 6 * 32);
    const StatisticsFrame frame = decodeStatistics(whole, infoOf(3, 2)).value();
    EXPECT_EQ(frame.timeUs, 0x1'0000'0002u);
    EXPECT_EQ(frame.flashState, 2u);
    // The frame points into the buffer and copies no cells, so the buffer has to outlive it.
    EXPECT_EQ(frame.raw.cells, whole.data() + 40);
    EXPECT_EQ(frame.raw.extra_data, whole.data() + whole.size());
    EXPECT_EQ((std::array{frame.raw.width, frame.raw.height, frame.raw.block_size, frame.raw.block_shift,
                          frame.raw.sum_depth}),
              (std::array{3u, 2u, 16u, 4u, 13u}));
    // A flash word of 4 comes out as 0, while the 2 above was passed on. The length is exact: 32 +
    // 6 cells x 32 bytes = 224.
    EXPECT_EQ(decodeStatistics(bufferOf(4, 32, 224), infoOf(3, 2)).value().flashState, 0u);

    // In turn: one byte short, cells that would begin within the head, and an offset that is huge
    // once read as unsigned. For the large grid, 2^27 cells x 32 bytes would wrap to 0 in 32 bits
    // and seem to fit.
    EXPECT_FALSE(decodeStatistics(bufferOf(0, 32, 223), infoOf(3, 2)));
    EXPECT_FALSE(decodeStatistics(bufferOf(0, 16, 224), infoOf(3, 2)));
    EXPECT_FALSE(decodeStatistics(bufferOf(0, -32, 224), infoOf(3, 2)));
    EXPECT_FALSE(decodeStatistics(whole, infoOf(0x4000, 0x2000))); // 2^32 bytes
    EXPECT_FALSE(decodeStatistics(whole, infoOf(0, 2)));

    // The buffer is sized at 48 bytes a cell, more than the 32 that decoding asks for: 4800 x 48 +
    // 32 = 230432.
    EXPECT_EQ(statisticsBufferSize(infoOf(80, 60)), 80 * 60 * 48 + 32u);
    EXPECT_FALSE(statisticsBufferSize(infoOf(0x10000, 0x10000)));
}

TEST(DriverRecords, AFrameIsPairedWithTheExposureOfThreePassesAgo)
{
    ExposureRing ring(0);
    // The structures end with this lambda, so the ring must have copied them for the later reads
    // to work.
    const auto store = [&](std::int32_t timeUs) {
        qv_aiq_exposure exposure{.exposure_time_us = timeUs};
        qv_aiq_sensor_exposure registers{};
        qv_aiq_flash_setting flash{};
        ring.StoreAeResult({nullptr, &exposure, &registers, &flash});
    };

    // The first result comes before the stream's first frame; at a 0, AE does not run.
    store(10);
    Numbers paired;
    // Reading comes before storing, as in a pass over a frame. The fourth pass sees the 20 of the
    // first and the fifth the 30 of the second. Passes three and four stored nothing, so the sixth
    // and seventh still see 30, and the eighth gets the 40 of the fifth.
    for (const int result : {20, 30, 0, 0, 40, 50, 60, 70}) {
        paired.push_back(ring.resultForNextFrame().exposure->exposure_time_us);
        if (result != 0)
            store(result);
    }
    EXPECT_EQ(paired, (Numbers{10, 10, 10, 20, 30, 30, 30, 40}));

    // A cleared ring starts over: its first result serves the next frame at once and not three
    // passes later.
    ring.ClearAeRing();
    store(80);
    EXPECT_EQ(ring.resultForNextFrame().exposure->exposure_time_us, 80);
}

// ---- Stabilisation and zoom

TEST(DriverRecords, TheStabiliserGetsWhatTheWarpCannotScaleDown)
{
    const auto infoOf = [](std::int64_t sourceWidth, std::int64_t storedColumns) {
        ByteWriter words;
        words.at(48).u32s({0, 14, storedColumns, 8, 8, 64, 0, 0});
        return recordOf<ADVCI_STATISTICS_INFO>(words.at(100).u32s({200, 120, sourceWidth, 720, 1280, 720}));
    };
    const auto sizesOf = [](const qv_dvs2_setup& setup) {
        return Numbers{setup.num_axis,
                       setup.grid_size,
                       setup.source_bq.width_bq,
                       setup.source_bq.height_bq,
                       setup.output_bq.width_bq,
                       setup.output_bq.height_bq,
                       setup.envelope_bq.width_bq,
                       setup.envelope_bq.height_bq};
    };

    // Sizes are in quads, two pixels each way: the source is 1280 / 2 + 200 / 2 = 740 and the
    // envelope 100. With the source at 2560 it is 1380, of which 928 are shown and 6 filtered, so
    // 1380 - 928 - 6 = 446 are left as envelope. The height needs no such change and keeps 60.
    EXPECT_EQ(sizesOf(dvsSetupOf(infoOf(1280, 16), true).value()), (Numbers{4, 64, 740, 420, 640, 360, 100, 60}));
    // 1.45 x 640 quads are shown, and 6 go to the filters.
    EXPECT_EQ(sizesOf(dvsSetupOf(infoOf(2560, 16), false).value()), (Numbers{0, 64, 1380, 420, 640, 360, 446, 60}));
    EXPECT_FALSE(dvsSetupOf(infoOf(-2, 16), true));

    // Fourteen columns are used, so 16 stored ones suffice and 13 do not. 2^29 stored columns
    // times 8 would wrap to 0 in 32 bits.
    EXPECT_TRUE(dvsGridOf(infoOf(1280, 16)));
    EXPECT_FALSE(dvsGridOf(infoOf(1280, 13)));
    EXPECT_FALSE(dvsGridOf(infoOf(1280, 0x2000'0000)));
}

TEST(DriverRecords, RegionsAreCutToTheFrameAndMappedThroughTheZoom)
{
    const auto numbersOf = [](const qv_aiq_af_window& area) {
        return Numbers{area.left, area.top, area.width, area.height};
    };
    Stream stream;
    // Without a frame size there is nothing to scale by, so any region becomes the middle half of
    // the 8192 x 8192 field.
    EXPECT_EQ(numbersOf(stream.MapRectToAiq({112, 63, 224, 126})), (Numbers{2048, 2048, 4096, 4096})) << "no frame yet";

    stream.record.statistics.frame = {1920, 1080};
    const std::pair<int, Numbers> wholeFrameByZoomStep[] = {{-1, {0, 0, 8192, 8192}},
                                                            {32, {2048, 2048, 4096, 4096}},
                                                            {60, {3840, 3838, 512, 508}},
                                                            {INT_MAX, {3840, 3838, 512, 508}}};
    for (const auto& [step, window] : wholeFrameByZoomStep) {
        stream.SetZoom(step);
        EXPECT_EQ(numbersOf(stream.MapRectToAiq({0, 0, 1920, 1080})), window) << step;
    }
    EXPECT_EQ(stream.magnification(), 16.0f);

    // Regions are given by their edges and returned as position and size. An edge that lies before
    // its opposite one makes the region run to the frame's end, so 900 to 100 gives 1920 - 900 =
    // 1020 columns. A region beyond the frame keeps its place and has no width, and the extreme
    // integers must not overflow.
    const std::pair<qv_aiq_rect, Numbers> regions[] = {
        {{100, 200, 400, 300}, {100, 200, 300, 100}},
        {{-10, -10, 90, 90}, {0, 0, 100, 100}},
        {{1800, 1000, 2000, 1200}, {1800, 1000, 120, 80}},
        {{900, 500, 100, 600}, {900, 500, 1020, 100}},
        {{2000, 0, 2100, 100}, {2000, 0, 0, 100}},
        {{INT_MIN, INT_MAX, INT_MAX, INT_MIN}, {0, INT_MAX, 1920, 0}},
    };
    for (const auto& [region, area] : regions)
        EXPECT_EQ(numbersOf(stream.clipToFrame(region)), area);

    stream.SetZoom(0);
    stream.record.statistics.frame = {1 << 20, 1 << 20}; // its coordinates times 8192 do not fit in 32 bits
    // 2^19 x 8192 is 2^32; divided by the width of 2^20 that gives 4096, the middle.
    EXPECT_EQ(stream.MapPointToAiq({1 << 19, 0}).x, 4096);
}

// ---- ISP parameters

class IspUpload : public testing::Test {
protected:
    /// Points a word of the parameter table at a block.
    void offer(std::size_t word, const ByteVector& block) { words_.at(word) = (blocks_.at(word) = block).data(); }

    /// What the driver would get; empty when nothing is due.
    ByteVector pass(std::uint32_t bitDepth = 10)
    {
        // The table is seen as 56 pointers, which lets a test address a block by number. The
        // blocks must stay alive in blocks_, as the table merely points at them.
        record_.take(std::bit_cast<qv_isp_2_2_param_table>(words_), bitDepth);
        const Bytes bytes = bytesAt(&record_, sizeof record_);
        return record_.needsUpload() ? ByteVector(bytes.begin(), bytes.end()) : ByteVector();
    }

    // Kept from pass to pass, since whether a block is due depends on what the record already
    // holds.
    ADVCI_ISP_PARAMETERS record_;
    std::array<ByteVector, 56> blocks_;
    std::array<const void*, 56> words_{};
};

TEST_F(IspUpload, EachBlockGoesToItsPlaceAndIsMarked)
{
    // A block fills the record from its offset up to its mark, the byte right behind it, so word 0
    // is 0x01C - 0x008 = 20 bytes long.
    constexpr struct {
        std::size_t word, offset, mark;
    } kLayout[] = {
        {0, 0x008, 0x01C},    {1, 0x020, 0x048},    {2, 0x04C, 0x058},    {3, 0x05A, 0x060},    {4, 0x062, 0x06A},
        {5, 0x06C, 0x086},    {6, 0x088, 0x098},    {7, 0x099, 0x09A},    {8, 0x09C, 0x0B2},    {9, 0x0B4, 0x0B6},
        {10, 0x0B8, 0x0BA},   {11, 0x0BB, 0x0BD},   {13, 0x0C0, 0x0D8},   {14, 0x0DC, 0x0F4},   {15, 0x0F8, 0x10C},
        {16, 0x110, 0x11C},   {17, 0x120, 0x12C},   {18, 0x12E, 0x132},   {19, 0x134, 0x244},   {20, 0x248, 0x298},
        {21, 0x29A, 0x29C},   {23, 0x2AC, 0x2D4},   {24, 0x2D8, 0x300},   {25, 0x302, 0x382},   {27, 0xB8C, 0x1390},
        {28, 0x1394, 0x1418}, {29, 0x141C, 0x1624}, {30, 0x1628, 0x1830}, {31, 0x1834, 0x1A3C}, {38, 0x1A3E, 0x20BE}};

    // Any 0xEE in the record would betray a word copied although it has no place there.
    for (std::size_t word = 0; word < words_.size(); ++word)
        offer(word, ByteVector(4096, 0xEE)); // those that stay so have no place in the record
    ByteVector expected(8384);
    for (const auto [word, offset, mark] : kLayout) {
        ByteVector block(mark - offset);
        // The pattern starts at a different number for each word, so two blocks exchanged would
        // not match.
        std::ranges::generate(block, [next = 7 * word]() mutable { return static_cast<std::uint8_t>(next += 3); });
        offer(word, block);
        std::ranges::copy(block, &expected[offset]);
        expected[mark] = 1;
    }
    // Word 29 is used twice: whole at its own place, and again at 0x384 as a 1 followed by its 257
    // entries divided by 16, with zeros up to the mark at 0xB88.
    ByteWriter reduced;
    reduced.u32(1);
    for (std::size_t entry = 0; entry < 257; ++entry)
        reduced.u16(ByteReader(blocks_[29]).seek(4 + 2 * entry).u16() >> 4);
    std::ranges::copy(reduced.at(0xB88 - 0x384).u8(1).bytes(), &expected[0x384]);

    EXPECT_EQ(pass(), expected);
    EXPECT_EQ(pass(), expected) << "the driver has not had it yet";
    // Marks stay until they are cleared, so an upload that did not take place is offered again.
    // Once cleared, the same blocks are no longer due.
    record_.clearMarks();
    EXPECT_EQ(pass(), ByteVector());

    for (const auto& place : kLayout)
        expected[place.mark] = 0;
    // A flash state of 2 makes an upload due without any mark; the blocks are sent along with
    // their old content.
    expected[0xB88] = 0;
    expected[0] = 2;
    record_.flashState = 2;
    EXPECT_EQ(pass(), expected) << "during a pre-flash";

    // The block changes in place and its pointer stays the same, so the change must be found by
    // comparing content. Block 3 ends at 0x05F, and its mark alone is set.
    expected[0x05F] = ++blocks_[3].back();
    expected[0x060] = 1;
    EXPECT_EQ(pass(), expected);
}

TEST_F(IspUpload, StrengthsNeedDistinctKneesInsideTheRange)
{
    // Equal neighbours, a first knee of 0 and a last one at the top of the range are refused. At
    // 10 bits the top is 1023, at 13 bits 8191. A depth of 42 must not act as 42 - 32 = 10, as a
    // shift of a 32-bit number might.
    const struct {
        std::array<int, 4> knees;
        std::uint32_t bitDepth;
        bool taken;
    } cases[] = {{{10, 20, 30, 40}, 10, true},   {{0, 20, 30, 40}, 10, false},  {{10, 10, 30, 40}, 10, false},
                 {{10, 20, 20, 30}, 10, false},  {{10, 20, 30, 30}, 10, false}, {{10, 20, 30, 1023}, 10, false},
                 {{10, 20, 30, 1023}, 13, true}, {{10, 20, 30, 1023}, 42, true}};
    for (const auto& [knees, bitDepth, taken] : cases) {
        // A fresh record for each case, or a mark from the case before would make an upload due.
        record_ = {};
        offer(8, ByteWriter().at(14).u16s({knees[0], knees[1], knees[2], knees[3]}).bytes());
        EXPECT_EQ(!pass(bitDepth).empty(), taken) << testing::PrintToString(knees) << " at " << bitDepth;
    }
}

TEST(DriverRecords, AShadingTableIsItsHeadAndFourPlanes)
{
    const std::uint16_t planes[4][2] = {{1, 2}, {3, 4}, {5, 6}, {7, 8}};
    // The planes are handed over in reverse, so the expected 7, 8, 5, 6, 3, 4, 1, 2 shows that the
    // pointers set the order and not the planes' place in memory.
    qv_isp_2_2_lens_shading shading{1, 640, 480, 2, 1, 12, {planes[3], planes[2], planes[1], planes[0]}};
    ByteVector storage;
    const auto packed = [&] {
        const auto bytes = packShadingTable(shading, storage);
        // Copied out because the next call packs into the same storage.
        return ByteVector(bytes.begin(), bytes.end());
    };

    EXPECT_EQ(packed(), ByteWriter().u32s({1, 640, 480, 2, 1, 12}).u16s({7, 8, 5, 6, 3, 4, 1, 2}).bytes());
    shading.enabled = 0;
    // A disabled table becomes 32 zero bytes, with nothing left of the 40 packed before.
    EXPECT_EQ(packed(), ByteVector(32));
}

} // namespace
} // namespace qv::plugin

/*
 * Checks how the records of a tuning blob are accepted, cut into tables and decoded. Bodies are
 * put together with ByteWriter, packed by aiqbOf and read by two parsers: parseSections gives
 * pointers into its own copy of the blob, and parseTuningRecords gives decoded tables. The size
 * tests ask isKept, which looks at both results, while the later tests compare single values and
 * offsets.
 */
#include "common/maths.h"
#include "sim/camera/colour.h"
#include "sim/camera/module.h"
#include "sim/tuning/sample_tuning.h"
#include "tests/tuning/support.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace qv::tuning {
namespace {

using namespace test;
using sim::recordBody;

/// Without padding, so that a record has exactly the size that a case gives it.
sim::ByteVector aiqbOf(const std::vector<sim::TuningRecord>& records)
{
    return sim::writeContainer("AIQB", records, 1);
}

// Cuts the record, or fills it up with zeros, until it takes `size` bytes together with its head
// of 8. A size below 8 would wrap round in the subtraction.
sim::TuningRecord resized(sim::TuningRecord record, std::size_t size)
{
    record.body.resize(size - 8);
    return record;
}

sim::TuningRecord makeRecord(std::uint16_t id, const sim::ByteWriter& body, std::uint8_t version = 100)
{
    return {id, version, body.bytes()};
}

// True when either parser made something of the only record. The views are compared as raw
// pointers, all null when nothing was kept. std::bit_cast compiles only while qv_cmc_sections has
// the size of 38 pointers, so a view added there needs a new count here.
bool isKept(const sim::TuningRecord& record)
{
    const sim::ByteVector blob = aiqbOf({record});
    const TuningRecords r = parseTuningRecords(blob);
    const auto views = std::bit_cast<std::array<const void*, 38>>(*parseSections(blob));
    return views != decltype(views){} || r.general || r.tone || r.focus || r.whiteBalance || r.exposure || r.shading ||
           r.saturation;
}

// Writes one locus table for each count: 6 bytes, then 26 a point. For {2, 3} the tables start at
// 78 and take 58 and 84 bytes, which makes the 220 expected below.
sim::ByteWriter locusTables(std::initializer_list<int> pointCounts)
{
    sim::ByteWriter out = recordBody().at(70).u16s({0, std::ssize(pointCounts), 0, 0});
    for (const int count : pointCounts)
        out.u32(0).u16(count).zeros(26 * count);
    return out;
}

TEST(Records, EachNeedsTheSizeThatItsCountsCallFor)
{
    // Each record comes with the least size at which it is kept. Positions given to at() include
    // the head: eight characters at 24 and their terminator end at 33. Two shading grids of 3 by 5
    // take 16 + 2 * (8 + 8 * 3 * 5) = 272 bytes. Some sizes are rounded up to a multiple of eight:
    // the array of id 13 ends at 72 + 5 * 2 = 82, and the record needs 88.
    const std::pair<sim::TuningRecord, std::size_t> smallest[] = {
        {makeRecord(1, recordBody().at(24).text("abc")), 32},
        {makeRecord(1, recordBody().at(24).text("12345678")), 33}, // the terminator must be inside
        {makeRecord(2, recordBody()), 16},
        {makeRecord(3, recordBody().u32(2)), 48},
        {makeRecord(5, recordBody()), 16},
        {makeRecord(6, recordBody().at(12).u8(1).u8(2).u8(3).u8(255)), 544},
        {makeRecord(7, recordBody()), 16},
        {makeRecord(8, recordBody()), 16},
        {makeRecord(9, recordBody()), 32},
        {makeRecord(10, recordBody().u16s({1, 2, 3, 5})), 272},
        {makeRecord(11, recordBody().u16s({2, 3, 5})), 280},
        {makeRecord(12, recordBody()), 28},
        {makeRecord(13, recordBody().at(70).u16(5)), 88},
        {makeRecord(14, recordBody().u16s({10, 35, 10})), 40},
        {makeRecord(15, recordBody().u16s({2, 1})), 72},
        {makeRecord(16, recordBody().at(12).u16(3)), 32},
        {makeRecord(17, recordBody()), 16},
        {makeRecord(18, recordBody().u16(2)), 184},
        {makeRecord(19, recordBody().at(12).u16s({1, 2})), 64},
        {makeRecord(20, recordBody()), 16},
        {makeRecord(0x102, recordBody().at(30).u16s({3, 2, 2})), 64},
        {makeRecord(0x102, recordBody().at(30).u16s({3, 2, 2}), 101), 74},
        {makeRecord(0x103, recordBody()), 40},
        {makeRecord(0x104, locusTables({2, 3})), 220},
        {makeRecord(0x104, locusTables({2, 3}), 101), 266},
        {makeRecord(0x104, recordBody().at(70).u16s({1, 0, 2, 3})), 149},
        {makeRecord(0x105, recordBody().at(70).u8(1).u8(1)), 128},
        {makeRecord(0x106, recordBody()), 16},
        {makeRecord(0x107, recordBody().u16s({1, 3})), 24},
    };
    for (const auto& [record, size] : smallest) {
        SCOPED_TRACE(testing::Message() << "record " << record.id << " of " << size);
        EXPECT_TRUE(isKept(resized(record, size)));
        // Begins with the bare head and tries every length, so a cut at any point must be noticed,
        // not just a missing last byte.
        for (std::size_t shorter = 8; shorter < size; ++shorter)
            ASSERT_FALSE(isKept(resized(record, shorter))) << shorter;
    }
}

TEST(Records, ImpossibleOnesAreRefusedWhateverTheirSize)
{
    // All are tried at 1024 bytes, more than any size in the test above. The wrapping products
    // would otherwise slip through: 16 * 0x10000000 is 0 in 32 bits. Record 0x104 is refused with
    // eleven tables, and with point counts of 3 then 2, where 2 then 3 is accepted.
    const sim::TuningRecord impossible[] = {
        makeRecord(0, recordBody()),
        makeRecord(4, recordBody()),
        makeRecord(21, recordBody()),
        makeRecord(0x108, recordBody()),
        makeRecord(3, recordBody().u32(0x10000000)),               // 16 n wraps in 32 bits
        makeRecord(10, recordBody().u16s({1, 1, 0x8000, 0x4000})), // and so does 8 w h
        makeRecord(14, recordBody().u16s({10, 20, 0})),
        makeRecord(14, recordBody().u16s({20, 10, 100})),
        makeRecord(0x104, locusTables({1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1})),
        makeRecord(0x104, locusTables({3, 2})),
        makeRecord(0x105, recordBody().at(70).u8(1).u8(1).zeros(48).u16s({0, 2})), // names a second program
    };
    for (const sim::TuningRecord& record : impossible)
        EXPECT_FALSE(isKept(resized(record, 1024))) << record.id;
}

TEST(Records, ViewsPointIntoTheLastCopyOfTheirId)
{
    // In little-endian order 0x0701 is a code step of 1 followed by 7 fraction bits. The two 1s
    // after it turn the table on and give it one entry, whose code is 9.
    const sim::TuningRecord table =
        makeRecord(20, recordBody().u16s({256, 512, 0x0701, 1, 1, 0}).u32s({65536, 9, 0}), 102);
    sim::ByteVector blob =
        aiqbOf({makeRecord(2, recordBody().u16s({1, 1, 1, 1})), table,
                makeRecord(2, recordBody().u16s({640, 480, 8, 3})), makeRecord(15, recordBody().u16s({2, 1}).at(72))});
    const Sections sections = parseSections(blob);
    // The decoding below still finds a width of 640, which it could not if the sections pointed
    // into this blob.
    std::ranges::fill(blob, 0);
    const auto offset = [&](const void* view) {
        return static_cast<const char*>(view) - static_cast<const char*>(sections->cmc_record_15);
    };
    // Two locus entries of 8 bytes make each array 16 bytes long: lights at 12, ends at 28, starts
    // at 44, and then the golden lights at 60.
    EXPECT_EQ(offset(sections->locus_lights), 12);
    EXPECT_EQ(offset(sections->locus_starts), 44);
    EXPECT_EQ(offset(sections->golden_lights), 60);

    const Characterisation cmc = decodeCharacterisation(sections.get());
    EXPECT_EQ(cmc.sensor.value().width, 640);
    EXPECT_TRUE(cmc.digitalGain.value().usesTable);
    EXPECT_EQ(cmc.digitalGain->fractionBits, 7);
    EXPECT_EQ(cmc.digitalGain->table.at(0).code, 9u);

    // One byte short of its 32, the record loses its table, but the rest of the model is still
    // decoded.
    const DigitalGainModel cut = calibrate(aiqbOf({resized(table, 31)})).cmc.digitalGain.value();
    EXPECT_TRUE(cut.table.empty());
    // With the same body as version 100, the table goes unused and 8 fraction bits come out,
    // although the body says 7.
    const DigitalGainModel old = calibrate(aiqbOf({{20, 100, table.body}})).cmc.digitalGain.value();
    EXPECT_FALSE(old.usesTable);
    EXPECT_EQ(old.fractionBits, 8);

    EXPECT_TRUE(parseSections(aiqbOf({})));
    EXPECT_EQ(qv_cmc_parser_init(nullptr), nullptr);
}

TEST(Records, AlgorithmTablesAreCutWhereTheyLie)
{
    // Two entries: the second is led by 6, has 20 and 21 as its tone curve and 22 as its gain
    // curve. The seven values after it are the extension of version 101.
    const sim::TuningRecord tone =
        makeRecord(0x102, recordBody().at(30).u16s({2, 1, 2, 5, 10, 11, 12, 6, 20, 21, 22, 1, 2, 3, 4, 5, 6, 7}), 101);
    // The four 1s at 70 announce one brightness range, one locus table, one skin point and one
    // preference, whose data follow in that order.
    sim::ByteWriter white = recordBody().u16(3).at(70).u16s({1, 1, 1, 1});
    white.u32(70000).u16s({2700, 6500});
    white.u32(80000).u16(1).u16s({5000, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
    white.u16s({700, 500}).u32s({1, 90000}).u16s({3000, 1100, 900, 40, 60}).u16(1).zeros(42).u16(99);
    // Version 107, but with room for the blocks of 101 to 103 only.
    sim::ByteWriter exposure = recordBody().at(70).u8(1).u8(1).u32(66).at(120).u8(1).u8(2).u16(1);
    // The body ends at 152, so faceLevels and darkSubject stay empty in spite of the version. The
    // offset of -65536 is -1 in Q16, and 256 comes back as the bytes 00 01.
    exposure.u32(-65536).u32s({100000, 0, 0}).u16s({2621, 3, 256}).at(152);

    const TuningRecords records =
        parseTuningRecords(aiqbOf({tone, makeRecord(0x104, white, 101), makeRecord(0x105, exposure, 107),
                                   makeRecord(0x107, recordBody().u16s({1, 2, 10, 80, 500, 110}))}));
    ASSERT_TRUE(records.tone && records.whiteBalance && records.exposure && records.saturation);
    EXPECT_EQ(records.tone->entries.at(1).toneCurve, (std::vector<std::uint16_t>{20, 21}));
    EXPECT_EQ(records.tone->entries.at(1).gainCurve.at(0), 22);
    EXPECT_EQ(records.tone->extension.value().back(), 7);

    EXPECT_EQ(records.whiteBalance->brightnessRanges.at(0).highestCct, 6500);
    EXPECT_EQ(records.whiteBalance->locusTables.at(0).brightness, 80000u);
    EXPECT_EQ(records.whiteBalance->locusTables.at(0).points.at(0).outer.second, (ColourRatios{7, 8}));
    EXPECT_EQ(records.whiteBalance->skinPoints.at(0), (ColourRatios{700, 500}));
    EXPECT_EQ(records.whiteBalance->preferences.at(0).highStrengthPercent, 60);
    EXPECT_EQ(records.whiteBalance->extension.value().back(), 99);

    EXPECT_EQ(records.exposure->programs.at(0)[0], 66);
    EXPECT_EQ(records.exposure->modes.at(0).operatingMode, 2);
    EXPECT_EQ(records.exposure->evOffsetQ16, -65536);
    EXPECT_EQ(records.exposure->flashThresholds.at(0)[0], 100000u);
    EXPECT_EQ(records.exposure->smoothing, hex("0001"));
    EXPECT_TRUE(records.exposure->faceLevels.empty());
    EXPECT_TRUE(records.exposure->darkSubject.empty());

    EXPECT_EQ(records.saturation->points.at(1).factorPercent, 110);
}

TEST(Records, TheSampleTuningDescribesTheSimulatedModule)
{
    namespace module = sim::module;
    // No NVM is given, so nothing is corrected and these are the values of the tuning itself.
    const Characterisation cmc = calibrate(sim::sampleTuning().aiqb()).cmc;
    EXPECT_EQ(cmc.blackLevels.at(3).levelsQ8[3], module::kBlackLevel * 256);
    EXPECT_EQ(cmc.optics.value().focalLength, 439);
    EXPECT_EQ(cmc.optics->settleTimeUs, 24000u);
    EXPECT_EQ(cmc.optics->fNumbersX100.at(0), 240);
    EXPECT_EQ(cmc.analogGain.value().segments.at(0).gainLimitQ16, 16u << 16);
    EXPECT_EQ(cmc.analogGain->segments.at(0).denominatorSlope, -1);
    EXPECT_NEAR(cmc.flash.value().white.blue(), sim::whitePoint(module::kFlashKelvin).bluePerGreen, 0.001);
    EXPECT_NEAR(cmc.shading.value().grids.at(0).plane(module::kRed)[0], 4096 * module::cornerGain(module::kRed, 2856),
                1);

    const LightSource& daylight = cmc.lightSources.at(3);
    EXPECT_NEAR(cctFromXy(daylight.light.x(), daylight.light.y()), 6500, 30);
    EXPECT_NEAR(daylight.correctionMatrixQ16[8] / 65536.0, sim::sensorToSrgb(6500)[8], 1e-4);

    // The section has to cross the white point: it starts on the side with less red and ends on
    // the side with more.
    const ChromaticityResponse::CrossSection& section = cmc.chromaticity.value().locus.at(1);
    EXPECT_LT(section.start.red(), sim::whitePoint(6500).redPerGreen);
    EXPECT_GT(section.end.red(), sim::whitePoint(6500).redPerGreen);
}

} // namespace
} // namespace qv::tuning

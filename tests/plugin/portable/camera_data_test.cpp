// What describes a camera at start-up: its tuning file, its module's memory and its HDR sizes.
#include "plugin/controller/portable/nvm_repack.h"
#include "plugin/controller/portable/tuning_file.h"
#include "plugin/hdr/portable/resolutions.h"
#include "sim/tuning/tuning_file.h"

#include <qv/nvm.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>

namespace qv::plugin {
namespace {

using sim::ByteVector;
using sim::HalEntry;
using HalValues = std::array<std::int32_t, 2>;
using Words = std::vector<std::uint32_t>;

// The content is filler: the tests compare this part as a whole and never look inside.
ByteVector someAiqb()
{
    return sim::Tuning{{{1, 100, ByteVector(16, 0x5A)}}}.aiqb();
}

/// Changes a field in the only record of a HAL or DRV blob.
ByteVector withField(ByteVector blob, std::size_t offset, std::uint16_t value)
{
    // Offsets given by the tests count from the record's data, behind heads of 24 and 8 bytes.
    constexpr std::size_t kRecordData = 24 + 8;
    std::memcpy(&blob.at(kRecordData + offset), &value, sizeof value);
    // Sealed again after the change, because these blobs go through ContainerCheck::Needed and the
    // file must still split. What is then missing is due to the changed field alone.
    sim::seal(blob);
    return blob;
}

TEST(CameraData, ATuningFileIsSplitOnlyWhenItIsSound)
{
    const ByteVector aiqb = someAiqb();
    const ByteVector drv = sim::writeDrvBlob({{1, 2}, {3, 4}, {5, 6}});
    const ByteVector hal = sim::writeHalBlob({HalEntry::list(106, {HalEntry::number(14, 1)})});
    const ByteVector file = sim::writeTuningFile(aiqb, drv, hal);

    for (const ContainerCheck check : {ContainerCheck::Needed, ContainerCheck::PassedBefore}) {
        const TuningParts parts = splitTuningFile(file, check).value();
        EXPECT_TRUE(std::ranges::equal(parts.aiq, aiqb));
        EXPECT_EQ(parts.driverPairs, (Words{1, 2, 3, 4, 5, 6}));
        // The list holds key 14 but not key 15, whose value is then 0.
        EXPECT_EQ(parts.halValues, (HalValues{1, 0}));

        const TuningParts bare = splitTuningFile(aiqb, check).value();
        EXPECT_TRUE(std::ranges::equal(bare.aiq, aiqb));
        EXPECT_TRUE(bare.driverPairs.empty() && !bare.halValues);

        // Without the AIQ part there is no result, however sound the other parts are. A file cut
        // to 40 bytes is refused too, even when its check is said to have passed before.
        for (const ByteVector& withoutAiq : {ByteVector(), hal, drv, sim::writeTuningFile({}, drv, hal)})
            EXPECT_FALSE(splitTuningFile(withoutAiq, check));
        EXPECT_FALSE(splitTuningFile(Bytes(file).first(40), check));
    }

    // One flipped bit in the last byte separates the two modes: Needed refuses it, PassedBefore
    // takes the file without noticing. The loop works on copies, so the originals stay whole.
    for (ByteVector damaged : {file, aiqb}) {
        damaged.back() ^= 1;
        EXPECT_FALSE(splitTuningFile(damaged, ContainerCheck::Needed));
        EXPECT_TRUE(splitTuningFile(damaged, ContainerCheck::PassedBefore));
    }
}

TEST(CameraData, TheDriversPartsYieldWhatLiesWithinThem)
{
    const auto halValuesOf = [](const ByteVector& blob) {
        return splitTuningFile(sim::writeTuningFile(someAiqb(), {}, blob), ContainerCheck::Needed).value().halValues;
    };
    // Fractions are cut towards zero: 7.75 gives 7 and -2.9 gives -2.
    const HalEntry both = HalEntry::list(106, {HalEntry::fixed(14, 7.75), HalEntry::number(15, -2.9f)});
    HalEntry skipped = both;
    skipped.key |= HalEntry::kSkipped;

    // Keys 14 and 15 count inside a list of key 106 and nowhere else. A later list replaces just
    // what it names, so 7 survives while 1e30 becomes INT_MAX. With neither key there is no value
    // at all, which differs from two zeros.
    const std::pair<std::vector<HalEntry>, std::optional<HalValues>> cases[] = {
        {{HalEntry::number(14, 9), HalEntry::list(105, {HalEntry::number(14, 9)}), both}, HalValues{7, -2}},
        {{HalEntry::list(106, {HalEntry::number(13, 9), HalEntry::number(15, 3)})}, HalValues{0, 3}},
        {{both, HalEntry::list(106, {HalEntry::number(15, 1e30f)})}, HalValues{7, INT_MAX}},
        {{HalEntry::list(106, {HalEntry::number(16, 9)})}, std::nullopt},
        {{HalEntry::list(105, both.elements), skipped}, std::nullopt},
    };
    for (const auto& [entries, values] : cases)
        EXPECT_EQ(halValuesOf(sim::writeHalBlob(entries)), values);
    // 1000 lies far beyond this small blob, so an offset or count of that size must cost the HAL
    // values but not the rest of the file.
    for (const std::size_t offsetOrCount : {0, 4, 12, 20, 24})
        EXPECT_FALSE(halValuesOf(withField(sim::writeHalBlob({both}), offsetOrCount, 1000))) << offsetOrCount;

    const auto pairsWith = [](std::size_t field, std::uint16_t value) {
        const ByteVector drv = withField(sim::writeDrvBlob({{1, 2}, {3, 4}, {5, 6}}), field, value);
        return splitTuningFile(sim::writeTuningFile(someAiqb(), drv), ContainerCheck::Needed).value().driverPairs;
    };
    constexpr std::size_t kOffset = 4;
    constexpr std::size_t kLength = 6;
    // Three pairs take 24 bytes. A length of 20 covers two whole pairs and the odd 4 bytes are
    // dropped, whereas 32, or the old length from offset 12, runs past the end and yields nothing.
    EXPECT_EQ(pairsWith(kLength, 20), (Words{1, 2, 3, 4}));
    EXPECT_EQ(pairsWith(kLength, 32), Words());
    EXPECT_EQ(pairsWith(kOffset, 12), Words());
}

/// The module's memory, with slots whose first two bytes are as given. Slot n calibrates the near focus at 700 + n.
ByteVector memoryWith(std::initializer_list<int> slotMarks)
{
    sim::ByteWriter memory;
    memory.append(ByteVector(320, 0xFA));
    int slot = 0;
    for (const int mark : slotMarks) {
        // A slot takes 48 bytes and the first begins at 320.
        memory.u16(mark).zeros(14).u8(1).u8(1).u16s({700 + slot++, 200, 100, 900});
        memory.u8(50).u8(150).u8(60).u8(160).u16s({501, 502, 601, 602, 701, 702, 801, 802}).zeros(2);
    }
    ByteVector bytes = memory.bytes();
    // 432 bytes hold two whole slots and the first 16 bytes of a third, so a third slot has its
    // mark but no calibration. With fewer slots the rest is zero.
    bytes.resize(432);
    return bytes;
}

/// Focus, chromaticities and sensitivities, as the 3A library will read them.
std::vector<int> calibrationIn(ByteVector image)
{
    const qv_data_ref reference{image.data(), static_cast<std::uint32_t>(image.size())};
    qv_nvm_content* nvm = nullptr;
    // A failed parse returns an empty list, which matches no expectation. Otherwise the values are
    // copied out before deinit releases what they are read from.
    if (qv_nvm_parse(&reference, &nvm) != QV_NVM_OK)
        return {};
    std::vector<int> values{*nvm->focus_near, *nvm->focus_far, *nvm->focus_start, *nvm->focus_end,
                            nvm->light_x[0],  nvm->light_x[1], nvm->light_y[0],   nvm->light_y[1]};
    for (const std::uint16_t* channel : nvm->sensitivities)
        values.insert(values.end(), channel, channel + nvm->light_count);
    qv_nvm_deinit(nvm);
    return values;
}

TEST(CameraData, TheLatestCalibrationSlotBecomesTheImage)
{
    constexpr int kWritten = 0x0101;
    std::vector<int> expected{700, 200, 100, 900, 50, 150, 60, 160, 501, 502, 601, 602, 701, 702, 801, 802};
    EXPECT_EQ(calibrationIn(RepackNvm(memoryWith({kWritten})).value()), expected);
    // The second slot is not marked as written, so the first one counts, whatever the third says.
    EXPECT_EQ(calibrationIn(RepackNvm(memoryWith({kWritten, 0x0100, kWritten})).value()), expected);
    expected[0] = 701;
    EXPECT_EQ(calibrationIn(RepackNvm(memoryWith({kWritten, kWritten, 0x0001})).value()), expected);

    // With the first slot unwritten the 320 bytes before the slots are returned as they are. Three
    // written marks give no image, and neither does a memory one byte short.
    EXPECT_EQ(RepackNvm(memoryWith({0x0001, kWritten})), ByteVector(320, 0xFA));
    EXPECT_FALSE(RepackNvm(memoryWith({kWritten, kWritten, kWritten})));
    EXPECT_FALSE(RepackNvm(Bytes(memoryWith({kWritten})).first(431)));
}

TEST(CameraData, HdrSizesAreReadFromAList)
{
    // An entry needs two positive numbers around an x: blanks before a number and text behind the
    // size are passed over, while a zero, a negative number or one too large for 32 bits drops the
    // entry and not the list.
    const std::pair<const char*, std::vector<ADVCI_SIZE>> cases[] = {
        {"1920x1080,0x720,1280x720", {{1920, 1080}, {1280, 720}}},
        {" 640x 480 pixels,,x,320,8x6,", {{640, 480}, {8, 6}}},
        {"99999999999x1,-4x3", {}},
        {"", {}},
    };
    for (const auto& [list, sizes] : cases)
        EXPECT_EQ(parseResolutions(list), sizes) << list;

    // Ten sizes are the limit; the eleventh is left out and the first ten are kept.
    const auto tenOfEleven = parseResolutions("1x1,2x1,3x1,4x1,5x1,6x1,7x1,8x1,9x1,10x1,11x1");
    ASSERT_EQ(tenOfEleven.size(), 10u);
    EXPECT_EQ(tenOfEleven.back().width, 10u);
}

} // namespace
} // namespace qv::plugin

// Lens learning, seen through the aiqd records, which these tests read with offsets of their own.
#include "aiq/af/lens_learning.h"
#include "aiq/af/table_update.h"
#include "tests/af/aiqd_records.h"
#include "tests/af/focus_rig.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

namespace qv::test {
namespace {

using Blob = FocusRecords::Blob;

// For 1024 positions, which an actuator of 1023 pads to the same offsets but for the rings.
namespace moves_offset {
constexpr std::size_t kFocusTotal = 28;
constexpr std::size_t kLowestFocus = 32;
constexpr std::size_t kWeightSum = 36;
constexpr std::size_t kInfinityEstimate = 44;
// Each position has a four-byte count and a two-byte average, so the two arrays take 4096 and 2048
// bytes for 1024 positions. kSides comes to 34864, and its four std::uint32_t end the record at
// 34880.
constexpr std::size_t kCounts = 48 + 20480;
constexpr std::size_t kAverages = kCounts + 4096;
constexpr std::size_t kSides = kAverages + 2048 + 2 * 4096;
} // namespace moves_offset

// Of the lively class, for lists of 10.
namespace ends_offset {
constexpr std::size_t kInfinity = 4;
constexpr std::size_t kCapacity = 124;
constexpr std::size_t kRankedHighMean = 146;
constexpr std::size_t kLowList = 180;
constexpr std::size_t kLowIndex = 210;
constexpr std::size_t kLowCount = 218;
constexpr std::size_t kLowMean = 228;
constexpr std::size_t kHighList = 260;
constexpr std::size_t kHighBound = 282;
constexpr std::size_t kHighMean = 308;
} // namespace ends_offset

template <typename T>
T field(const Blob& record, std::size_t offset)
{
    return ByteReader(record).seek(offset).read<T>();
}

// The argument's type sets the width written: 160 goes in as a four-byte int, NAN as a float, an
// explicit std::uint16_t as two bytes. A plain literal passed for a two-byte field would overwrite
// its neighbour.
template <typename T>
void setField(Blob& record, std::size_t offset, T value)
{
    std::memcpy(&record.at(offset), &value, sizeof value);
}

/// Without the optics record, and so with 1024 positions.
RigSetup learningSetup(Blob aiqd = {})
{
    RigSetup setup{.aiqd = std::move(aiqd)};
    setup.tuning.remove(13).set(sim::focusRecord(sim::focus_flag::kDefault | sim::focus_flag::kLearning));
    return setup;
}

// Loads the records into a new rig and reads them back before a frame is run, so a difference from
// the input is the work of loading alone.
FocusRecords afterRestart(const FocusRecords& records)
{
    return FocusRecords::of(Rig(sim::Scene(), learningSetup(records.aiqd())).aiqd());
}

FocusRecords afterOneSearch()
{
    FocusRig rig(sceneOf(subjectAt(200)), 400, QV_AIQ_FRAME_PREVIEW, learningSetup());
    rig.focus(30);
    return FocusRecords::of(rig.aiqd());
}

int infinityOf(FocusRig& rig)
{
    rig.afSettings.focus_mode = QV_AIQ_FOCUS_INFINITY;
    return rig.step().lens_position;
}

TEST(FocusLearning, RecordsDescribeTheSearchAndSurviveARestart)
{
    EXPECT_EQ(FocusRecords::of(Rig().aiqd()), FocusRecords{}) << "learning is off by default";

    const FocusRecords fresh = afterRestart({});
    // The first four bytes go with the moves record and the last four with the ends record:
    // clearing header[0] or header[4] in the next test makes that one start afresh.
    EXPECT_EQ(fresh.header, (Blob{0x26, 0x11, 0x13, 0, 0x26, 0x11, 0x13, 0}));
    ASSERT_EQ(fresh.moves.size(), 34880u);
    ASSERT_EQ(fresh.ends.size(), 336u);
    EXPECT_EQ(field<std::uint16_t>(fresh.moves, moves_offset::kLowestFocus), 1023);
    EXPECT_EQ(field<std::uint16_t>(fresh.ends, ends_offset::kCapacity), 10);
    EXPECT_EQ(field<std::uint16_t>(fresh.ends, ends_offset::kHighBound), 0x7F7F);
    EXPECT_EQ(field<std::uint32_t>(fresh.ends, ends_offset::kLowMean), 0x01010101u);

    FocusRecords learned = afterOneSearch();
    EXPECT_EQ(field<std::uint32_t>(learned.moves, moves_offset::kFocusTotal), 1u);
    EXPECT_NEAR(field<std::uint16_t>(learned.moves, moves_offset::kInfinityEstimate), 200, 8);
    EXPECT_EQ(field<std::uint32_t>(learned.moves, moves_offset::kCounts + 4 * 400), 1u) << "the start";
    EXPECT_EQ(afterRestart(learned), learned);

    setField(learned.ends, ends_offset::kInfinity, 160);
    FocusRig resumed(sceneOf(subjectAt(200)), 400, QV_AIQ_FRAME_PREVIEW, learningSetup(learned.aiqd()));
    EXPECT_EQ(infinityOf(resumed), 160);
}

TEST(FocusLearning, ABadRecordStartsAfreshAndSparesTheOther)
{
    const FocusRecords fresh = afterRestart({});
    const FocusRecords learned = afterOneSearch();
    using Damage = std::function<void(FocusRecords&)>;
    // Captures by value because the returned function runs after this lambda's parameters are
    // gone. The values lie outside their ranges: a capacity or count of 11 for lists of 10, an
    // index of 10 where 9 is the last, position 1024 where 1023 is.
    const auto inEnds = [](std::size_t offset, std::uint16_t value) {
        return Damage([=](FocusRecords& records) { setField(records.ends, offset, value); });
    };

    for (const Damage& damage :
         {inEnds(ends_offset::kCapacity, 11), inEnds(ends_offset::kLowCount, 11), inEnds(ends_offset::kLowIndex, 10),
          inEnds(ends_offset::kLowList, 1024), inEnds(ends_offset::kHighMean, 5000),
          Damage([](FocusRecords& records) { records.ends.resize(344); }),
          Damage([](FocusRecords& records) { records.header[4] = 0; })}) {
        FocusRecords damaged = learned;
        damage(damaged);
        // The whole ends record goes back to its fresh state, not just the damaged field, while
        // the moves keep what they learnt. The header is whole again as well, even after header[4]
        // was cleared.
        EXPECT_EQ(afterRestart(damaged), (FocusRecords{fresh.header, learned.moves, fresh.ends}));
    }
    for (const Damage& damage :
         {Damage([](FocusRecords& records) { setField(records.moves, moves_offset::kWeightSum, NAN); }),
          Damage([](FocusRecords& records) { records.moves.pop_back(); }),
          Damage([](FocusRecords& records) { records.header[0] = 0; })}) {
        FocusRecords damaged = learned;
        damage(damaged);
        const FocusRecords restarted = afterRestart(damaged);
        EXPECT_EQ(field<std::uint32_t>(restarted.moves, moves_offset::kFocusTotal), 0u);
        EXPECT_EQ(restarted.ends, learned.ends);
    }

    FocusRecords absurdTable = learned;
    setField(absurdTable.ends, ends_offset::kInfinity, 1 << 30);
    EXPECT_EQ(field<int>(afterRestart(absurdTable).ends, ends_offset::kInfinity), 154);
}

TEST(FocusLearning, InfinityMovesToWhereDistantSubjectsAreSharp)
{
    // A module whose distant subjects are sharp 36 positions above its calibration, on an actuator of 700.
    constexpr int kTrueInfinity = 190;
    RigSetup setup;
    setup.tuning.set(sim::focusRecord(sim::focus_flag::kDefault | sim::focus_flag::kLearning));
    setup.tuning.record(13).setU32(0x38, 700);
    FocusRig rig(sceneOf(subjectAt(kTrueInfinity)), 300, QV_AIQ_FRAME_PREVIEW, setup);
    for (int search = 0; search < 15; ++search) {
        // The scene stays the same, so each search has to be asked for; a focused lens would
        // otherwise rest, and infinity would have the evidence of a single search.
        rig.afSettings.restart = 1;
        rig.focus(30);
    }
    EXPECT_NEAR(infinityOf(rig), kTrueInfinity, 5);
}

// lens has to stay declared before learning: members are initialised in the order of their
// declaration, and learning's initialiser takes lens. The empty PersistentData means that there
// are no records to resume.
struct Learner {
    aiq::af::LensTable lens;
    aiq::af::LensLearning learning{1024, {}, aiq::PersistentData(), lens};

    void measure(int position, int percent, int times = 1)
    {
        for (int i = 0; i < times; ++i)
            learning.measureMove(lens, 1024, position, percent);
    }

    Blob record(aiq::AiqdRecord name)
    {
        const Bytes bytes = learning.aiqdRecord(name, lens);
        return {bytes.begin(), bytes.end()};
    }

    // Sorted, so the tests compare which positions are listed and not the order of storage. All
    // ten entries are read, filled or not, so a list must be full before its contents are
    // compared.
    std::vector<int> livelyList(std::size_t offset)
    {
        const auto entries = field<std::array<std::uint16_t, 10>>(record(aiq::AiqdRecord::AfLensTable), offset);
        std::vector<int> sorted(entries.begin(), entries.end());
        std::ranges::sort(sorted);
        return sorted;
    }
};

TEST(FocusLearning, AveragesAndSideCountsKeepTheirStoredMeaning)
{
    using Sides = std::array<std::uint32_t, 4>;
    Learner learner;
    const auto moves = [&] { return learner.record(aiq::AiqdRecord::AfLearning); };
    learner.measure(200, 9);
    learner.measure(400, 9);
    learner.measure(-1, 9);
    // The counters add up to the three moves. Position -1, which no lens has, is not dropped: it
    // stands with 400 in the last counter.
    EXPECT_EQ(field<Sides>(moves(), moves_offset::kSides), (Sides{0, 1, 0, 2}));
    learner.measure(200, 1);
    // The average at 200 falls, and both moves made there change counter, the earlier one
    // included: the second counter loses its 1 and the first gets 2. The counters thus follow a
    // position's present average.
    EXPECT_EQ(field<Sides>(moves(), moves_offset::kSides), (Sides{2, 0, 0, 2})) << "position 200 has turned quiet";

    learner.measure(300, 40, 25);
    EXPECT_EQ(field<std::uint16_t>(moves(), moves_offset::kAverages + 2 * 300), 40 * 19 / 20);
    learner.measure(250, 300);
    EXPECT_EQ(field<std::uint16_t>(moves(), moves_offset::kAverages + 2 * 250), 255) << "a change is kept in a byte";
}

TEST(FocusLearning, TheTableGrowsToThePositionsThatChangeThePicture)
{
    Learner learner;
    for (int position = 60; position <= 600; position += 10)
        learner.measure(position, 20, 20);
    EXPECT_EQ(learner.livelyList(ends_offset::kLowList), (std::vector{60, 70, 80, 90, 100, 110, 120, 130, 140, 150}));

    // The top two turn out to be at the lens's stop.
    learner.measure(600, 1, 20);
    learner.measure(590, 1, 20);
    // 490 and 500 come in to keep the list at ten although they were not measured again, so a
    // position left out earlier can return once others turn quiet.
    EXPECT_EQ(learner.livelyList(ends_offset::kHighList),
              (std::vector{490, 500, 510, 520, 530, 540, 550, 560, 570, 580}));

    // The highest ten average 535. The macro end goes there only if that leaves 45 percent of the actuator's travel.
    learner.learning.adjust(learner.lens);
    // The default table's lowest is 100. 535 - 100 = 435 falls short of 45 percent of 1023, about
    // 460, so the macro end stays. With the lowest at 40 the distance is 495, and it moves.
    EXPECT_EQ(learner.lens.macroEnd, 430);
    learner.lens.lowest = 40;
    learner.learning.adjust(learner.lens);
    EXPECT_EQ(learner.lens.macroEnd, 535);
    EXPECT_EQ(learner.lens.infinity, 175);
    // The position of 100 mm keeps its share of the way from infinity to the macro end: 205 * 360
    // / 255 is 289 in whole numbers, which gives 464.
    EXPECT_EQ(learner.lens.at100mm, 175 + (380 - 175) * (535 - 175) / (430 - 175));

    // With enough measurements, their outermost percent is ranked.
    learner.measure(580, 20, 20'000);
    learner.learning.adjust(learner.lens);
    EXPECT_EQ(field<std::uint16_t>(learner.record(aiq::AiqdRecord::AfLensTable), ends_offset::kRankedHighMean), 580);
}

TEST(FocusLearning, InfinityStepsWithTheLogarithmOfTheEvidence)
{
    // On an actuator of 600 the table must keep 270 positions from its lowest to its macro end. Lists and estimate are
    // empty, so only the lowest focused position can move infinity, by trunc(ln(distance x searches)).
    const aiq::af::Optics optics{.highestPosition = 600};
    struct Case {
        std::uint32_t searches;
        std::uint16_t lowestFocus;
        int infinity, lowest, at2800mm;
    };
    const Case cases[] = {
        {1, 185, 177, 97, 183},    // ln 10: 2; the lowest stays 80 below infinity
        {100, 185, 181, 101, 187}, // ln 1000: 6
        {1, 176, 175, 100, 181},   // ln 1: nothing moves
        {1, 170, 175, 100, 181},   // below infinity
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.searches << " searches ending at " << c.lowestFocus);
        aiq::af::LensTable lens;
        aiq::af::MoveRecord moves(1024, optics, lens);
        moves.focusTotal = c.searches;
        moves.lowestFocus = c.lowestFocus;
        const auto changes = updateLensTable(lens, optics, moves, aiq::af::EndsRecord(1024));
        EXPECT_EQ(changes.infinity, c.infinity != 175);
        // The lowest goes from 100 to 97 or 101 when infinity moves, yet its flag stays clear: it
        // does not report a lowest that merely follows infinity. 430 - 101 = 329 still exceeds the
        // 270 to be kept, so the macro end stays too.
        EXPECT_FALSE(changes.lowest || changes.macroEnd);
        EXPECT_EQ((std::array{lens.infinity, lens.lowest, lens.at2800mm, lens.macroEnd}),
                  (std::array{c.infinity, c.lowest, c.at2800mm, 430}));
    }
}

} // namespace
} // namespace qv::test

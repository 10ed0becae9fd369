// Checks each characterisation record against the size that its counts call for, and points the views into a copy.
#include <qv/cmc.h>

#include "common/status.h"
#include "tuning/container.h"

#include <algorithm>
#include <memory>

namespace qv::tuning {
namespace {

using View = const void* qv_cmc_sections::*;

/// What a record's counts say: the bytes it needs, and where its arrays start.
struct Layout {
    std::uint64_t size = 0;
    std::array<std::uint64_t, 4> arrays{}; ///< 0: the record has no such array
};

constexpr Layout kRefused{UINT64_MAX};

struct RecordRule {
    std::uint16_t id;
    Layout (*layout)(const Record&);
    View record;
    std::array<View, 4> arrays;
};

/// Past the end it is 0, and the record then fails on the size of its fixed part.
std::uint64_t countAt(const Record& record, std::size_t offset)
{
    return record.reader(offset).u16();
}

template <std::uint64_t Size>
Layout fixedSize(const Record&)
{
    return {Size};
}

/// A 16-bit count, and then that many items.
template <std::uint64_t CountOffset, std::uint64_t ItemSize>
Layout countedList(const Record& record)
{
    constexpr std::uint64_t kList = CountOffset + 2;
    return {paddedRecordSize(kList + ItemSize * countAt(record, CountOffset)), {kList}};
}

/// A count, a width and a height, and then that many tables of a head and four 16-bit planes.
template <std::uint64_t CountOffset, std::uint64_t TableHeadSize>
Layout shadingTables(const Record& record)
{
    constexpr std::uint64_t kList = CountOffset + 6;
    const std::uint64_t nodes = countAt(record, CountOffset + 2) * countAt(record, CountOffset + 4);
    const std::uint64_t tables = countAt(record, CountOffset);
    return {paddedRecordSize(kList + tables * (TableHeadSize + 8 * nodes)), {kList, kList + TableHeadSize}};
}

Layout identity(const Record& record)
{
    ByteReader reader = record.reader(24);
    const Bytes text = reader.bytes(reader.remaining());
    // A text without its terminator has no length, and its record no size, within the bytes held: refused.
    const auto terminator = std::ranges::find(text, 0);
    if (terminator == text.end())
        return kRefused;
    return {paddedRecordSize(24 + static_cast<std::uint64_t>(terminator - text.begin())), {24}};
}

Layout blackLevels(const Record& record)
{
    return {paddedRecordSize(12 + 16 * std::uint64_t{record.reader().u32()}), {12}};
}

Layout fourLists(const Record& record)
{
    std::uint64_t values = 0;
    for (const std::uint8_t count : record.reader(12).bytes(4))
        values += count;
    return {paddedRecordSize(16 + 2 * values), {16}};
}

Layout steppedRange(const Record& record)
{
    const std::uint64_t first = countAt(record, 8);
    const std::uint64_t last = countAt(record, 10);
    const std::uint64_t step = countAt(record, 12);
    if (step == 0 || last < first)
        return kRefused;
    return {paddedRecordSize(14 + 8 * ((last - first) / step + 1)), {14}};
}

Layout chromaticity(const Record& record)
{
    const std::uint64_t locusArray = 8 * countAt(record, 8);
    const std::uint64_t goldenLights = 12 + 3 * locusArray;
    return {paddedRecordSize(goldenLights + 8 * countAt(record, 10)),
            {12, 12 + locusArray, 12 + 2 * locusArray, goldenLights}};
}

Layout analogGain(const Record& record)
{
    const std::uint64_t table = 16 + 28 * countAt(record, 12);
    return {paddedRecordSize(table + 8 * countAt(record, 14)), {16, table}};
}

Layout digitalGain(const Record& record)
{
    if (record.version < 102 || record.bytes.size() < 20)
        return {16};
    const bool holdsTable = record.bytes.size() >= paddedRecordSize(20 + 8 * countAt(record, 16));
    return {16, {14, holdsTable ? 20u : 0u}};
}

using S = qv_cmc_sections;
constexpr std::uint16_t kDigitalGainId = 20;
constexpr std::array<RecordRule, 19> kRules{{
    {1, identity, &S::cmc_identity, {&S::identity_text}},
    {2, fixedSize<16>, &S::sensor},
    {3, blackLevels, &S::black_levels, {&S::black_level_entries}},
    {5, fixedSize<16>, &S::cmc_record_5},
    {6, fourLists, &S::cmc_record_6, {&S::record_6_values}},
    {7, fixedSize<16>, &S::sensitivity},
    {8, fixedSize<16>, &S::cmc_record_8},
    {9, fixedSize<32>, &S::cmc_record_9},
    {10, shadingTables<10, 8>, &S::cmc_shading_grids, {&S::shading_grid_list, &S::first_shading_grid}},
    {11, shadingTables<8, 10>, &S::cmc_shading_tables, {&S::shading_table_list, &S::first_shading_table}},
    {12, fixedSize<28>, &S::cmc_geometric_distortion},
    {13, countedList<70, 2>, &S::cmc_record_13, {&S::f_numbers}},
    {14, steppedRange, &S::cmc_record_14, {&S::record_14_entries}},
    {15, chromaticity, &S::cmc_record_15, {&S::locus_lights, &S::locus_ends, &S::locus_starts, &S::golden_lights}},
    {16, countedList<12, 4>, &S::cmc_record_16, {&S::flash_points}},
    {17, fixedSize<16>, &S::nvm_info},
    {18, countedList<8, 84>, &S::light_sources, {&S::light_source_entries}},
    {19, analogGain, &S::analog_gain, {&S::analog_gain_segments, &S::analog_gain_table}},
    {kDigitalGainId, digitalGain, &S::digital_gain, {&S::digital_gain_table_head, &S::digital_gain_table}},
}};

/// The views, and the copies that they point into.
class ParsedSections : public qv_cmc_sections {
public:
    ParsedSections() : qv_cmc_sections{} {}

    /// A record replaces an earlier one of its id, even when it is itself refused.
    void file(const Record& record)
    {
        const auto rule = std::ranges::find(kRules, record.id, &RecordRule::id);
        if (rule == kRules.end())
            return;
        const Layout layout = rule->layout(record);
        std::vector<std::uint8_t>& copy = copies_[static_cast<std::size_t>(rule - kRules.begin())];
        copy = record.bytes.size() >= layout.size ? upgradedCopy(record) : std::vector<std::uint8_t>();

        this->*rule->record = copy.empty() ? nullptr : copy.data();
        for (std::size_t i = 0; i < rule->arrays.size() && rule->arrays[i]; ++i) {
            const std::uint64_t offset = layout.arrays[i];
            this->*rule->arrays[i] = offset > 0 && offset <= copy.size() ? copy.data() + offset : nullptr;
        }
    }

private:
    static std::vector<std::uint8_t> upgradedCopy(const Record& record)
    {
        std::vector<std::uint8_t> copy(record.bytes.begin(), record.bytes.end());
        // Up to version 100 the digital gain always had 8 fraction bits, and no field to say so.
        constexpr std::size_t kFractionBitsOffset = 13;
        if (record.id == kDigitalGainId && record.version <= 100)
            copy.at(kFractionBitsOffset) = 8;
        return copy;
    }

    std::array<std::vector<std::uint8_t>, kRules.size()> copies_;
};

} // namespace
} // namespace qv::tuning

using namespace qv;
using namespace qv::tuning;

qv_cmc_sections* qv_cmc_parser_init(const qv_aiq_tuning_binary* aiqb)
{
    return guardedOr(nullptr, [&]() -> qv_cmc_sections* {
        if (!isSoundAiqb(bytesOf(aiqb)))
            return nullptr;
        auto sections = std::make_unique<ParsedSections>();
        for (const Record& record : recordsOf(bytesOf(aiqb)))
            sections->file(record);
        return sections.release();
    });
}

void qv_cmc_parser_deinit(qv_cmc_sections* sections)
{
    delete static_cast<ParsedSections*>(sections);
}

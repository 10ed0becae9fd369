/*
 * Splits the library's own AIQB records into typed tables and refuses those whose counts do not
 * fit their size. parseTuningRecords() walks a sound blob and sends each record by id to one
 * parser, which gives an empty optional on refusal. The parsers read through a ByteReader that
 * remembers failure, so most read on and test ok() once at the end. Loops over counts from the
 * file test it on each turn as well. Records that keep raw settings also carry a full copy of
 * their bytes.
 */
#include "tuning/tuning_records.h"

#include "tuning/container.h"

#include <algorithm>

namespace qv::tuning {

// These lie in the file just as they are declared.
QV_PIN_SIZE(WhiteBalanceRecord::BrightnessRange, 8);
QV_PIN_SIZE(ExposureRecord::Mode, 4);
QV_PIN_SIZE(SaturationRecord::Point, 4);

namespace {

enum RecordId : std::uint16_t {
    kGeneral = 0x101,
    kTone = 0x102,
    kFocus = 0x103,
    kWhiteBalance = 0x104,
    kExposure = 0x105,
    kShading = 0x106,
    kSaturation = 0x107,
};

constexpr std::uint8_t kFirstExtendedVersion = 101;
constexpr std::size_t kMaxLocusTables = 10;

StoredRecord copyOf(const Record& record)
{
    return {record.version, {record.bytes.begin(), record.bytes.end()}};
}

/// Whether the record is long enough for what has been read, `more` bytes, and the padding after them.
bool holdsPadded(const ByteReader& reader, std::uint64_t more = 0)
{
    // Only looks ahead and reads nothing: `more` lets a caller ask whether a block would fit
    // before it takes it.
    return reader.ok() && paddedRecordSize(reader.position() + more) <= reader.size();
}

std::optional<ToneRecord> tone(const Record& record)
{
    ToneRecord result{copyOf(record)};
    // The three counts at 30 close the fixed part of 36 bytes. Both curve lengths hold for every
    // entry.
    ByteReader reader = record.reader(30);
    const std::uint16_t toneCurveLength = reader.u16();
    const std::uint16_t gainCurveLength = reader.u16();
    const std::uint16_t entryCount = reader.u16();
    // Testing ok() ends the loop at the first entry that runs past the record, whatever count the
    // file claims.
    while (result.entries.size() < entryCount && reader.ok()) {
        result.entries.push_back({.key = reader.u16(),
                                  .toneCurve = reader.readVector<std::uint16_t>(toneCurveLength),
                                  .gainCurve = reader.readVector<std::uint16_t>(gainCurveLength)});
    }
    reader.require(holdsPadded(reader));
    // A version from 101 on promises this block, so a record too short for it is refused as a
    // whole. Exposure differs: there a missing block is merely left empty.
    if (record.version >= kFirstExtendedVersion)
        reader.readInto(std::span(result.extension.emplace()));
    if (!reader.ok())
        return std::nullopt;
    return result;
}

std::optional<FocusRecord> focus(const Record& record)
{
    constexpr std::uint16_t kFromOptics = 2;
    constexpr std::uint16_t kFromNvm = 8;
    if (record.bytes.size() < 40)
        return std::nullopt;
    // The first setting after the head is a set of bits: 10 is 2 + 8 and switches on both sources.
    const std::uint16_t sources = record.reader().u16();
    return FocusRecord{copyOf(record), (sources & kFromOptics) != 0, (sources & kFromNvm) != 0};
}

WhiteBalanceRecord::Preference preference(ByteReader& reader)
{
    // Braced initialisers run from left to right, so the order of the members is the order of
    // reading. Reordering the fields would misread the file.
    return {.lowBrightness = reader.u32(),
            .highBrightness = reader.u32(),
            .cct = reader.u16(),
            .target = reader.read<ColourRatios>(),
            .lowStrengthPercent = reader.u16(),
            .highStrengthPercent = reader.u16()};
}

std::optional<WhiteBalanceRecord> whiteBalance(const Record& record)
{
    WhiteBalanceRecord result{copyOf(record)};
    ByteReader reader = record.reader();
    result.level = reader.u16();
    // Skips to the four counts that end the fixed part, at 70 to 77; the lists follow from 78 in
    // the order read below.
    const std::uint16_t rangeCount = reader.seek(70).u16();
    const std::uint16_t tableCount = reader.u16();
    const std::uint16_t skinCount = reader.u16();
    const std::uint16_t preferenceCount = reader.u16();
    // Too many tables fail the reader, so the loop over them never starts.
    reader.require(tableCount <= kMaxLocusTables);

    result.brightnessRanges = reader.readVector<WhiteBalanceRecord::BrightnessRange>(rangeCount);
    bool hasLocusPoints = false;
    while (result.locusTables.size() < tableCount && reader.ok()) {
        result.locusTables.push_back(
            {.brightness = reader.u32(), .points = reader.readVector<LocusPoint>(reader.u16())});
        // White balance reads every table to the length of the first.
        reader.require(result.locusTables.back().points.size() >= result.locusTables.front().points.size());
        // One point in any table is enough for the check on the record's length further down.
        hasLocusPoints = hasLocusPoints || !result.locusTables.back().points.empty();
    }
    result.skinPoints = reader.readVector<ColourRatios>(skinCount);
    while (result.preferences.size() < preferenceCount && reader.ok())
        result.preferences.push_back(preference(reader));
    // The record must be longer than its fixed part, lists and table heads alone.
    reader.require(hasLocusPoints || reader.remaining() > 0);

    if (record.version >= kFirstExtendedVersion)
        reader.readInto(std::span(result.extension.emplace()));
    if (!reader.ok())
        return std::nullopt;
    return result;
}

/// Each version from 101 on appends one block. The first that the record has no room for ends them.
void readExposureExtensions(ByteReader& reader, ExposureRecord& result)
{
    using Thresholds = decltype(result.flashThresholds)::value_type;
    // The first extension is taken whole or not at all: 4 bytes of offset and 12 for each program,
    // so 3 programs need 40 bytes plus padding.
    if (result.version < kFirstExtendedVersion || !holdsPadded(reader, 4 + sizeof(Thresholds) * result.programs.size()))
        return;
    result.evOffsetQ16 = reader.i32();
    result.flashThresholds = reader.readVector<Thresholds>(result.programs.size());

    struct Extension {
        std::uint8_t version;
        std::size_t size;
        ExposureRecord::Block& block;
    };
    // The blocks lie back to back in order of version, so reading must stop at the first one
    // missing, as those after it could not be located. Version 104 with enough room reads 4 + 2 +
    // 8 bytes and returns at 105.
    for (const Extension& extension : {Extension{102, 4, result.shadowAndHold},
                                       {103, 2, result.smoothing},
                                       {104, 8, result.faceLevels},
                                       {105, 2, result.darkSubject},
                                       {106, 6, result.faceValidity},
                                       {107, 6, result.flickerAndSteps}}) {
        if (result.version < extension.version || !holdsPadded(reader, extension.size))
            return;
        extension.block = reader.readVector<std::uint8_t>(extension.size);
    }
}

std::optional<ExposureRecord> exposure(const Record& record)
{
    ExposureRecord result{copyOf(record)};
    ByteReader reader = record.reader(70);
    // These two single-byte counts, at 70 and 71, end the fixed part.
    const std::uint8_t programCount = reader.u8();
    const std::uint8_t modeCount = reader.u8();
    result.programs = reader.readVector<decltype(result.programs)::value_type>(programCount);
    result.modes = reader.readVector<ExposureRecord::Mode>(modeCount);
    // Programs count from 1 and 0 stands for none, so with 3 programs the values 0 to 3 pass and 4
    // refuses the record. With no programs only 0 passes.
    const auto namesMissingProgram = [&](const ExposureRecord::Mode& mode) { return mode.program > programCount; };
    if (!holdsPadded(reader) || std::ranges::any_of(result.modes, namesMissingProgram))
        return std::nullopt;
    readExposureExtensions(reader, result);
    return result;
}

std::optional<ShadingRecord> shading(const Record& record)
{
    if (record.bytes.size() < 16)
        return std::nullopt;
    // The method lies at 16, beyond the minimum size. An older or shorter record is still accepted
    // and simply leaves bicubic resampling off.
    const bool namesMethod = record.version >= kFirstExtendedVersion && record.bytes.size() >= 24;
    return ShadingRecord{copyOf(record), namesMethod && record.reader(16).u16() == 1};
}

std::optional<SaturationRecord> saturation(const Record& record)
{
    ByteReader reader = record.reader();
    // The flag is read first, then the count, then the points, as the initialisers are evaluated
    // in that order. Unlike the others, this record keeps no raw copy.
    SaturationRecord result{.enabled = reader.u16() != 0,
                            .points = reader.readVector<SaturationRecord::Point>(reader.u16())};
    if (!reader.ok())
        return std::nullopt;
    return result;
}

} // namespace

TuningRecords parseTuningRecords(Bytes aiqb)
{
    TuningRecords records;
    // An unsound blob yields the same empty result as one without these records.
    if (!isSoundAiqb(aiqb))
        return records;
    // Each result is assigned even when it is empty, so a refused record also wipes out an earlier
    // good one of the same id.
    for (const Record& record : recordsOf(aiqb)) {
        switch (record.id) {
        case kGeneral:
            records.general = copyOf(record);
            break;
        case kTone:
            records.tone = tone(record);
            break;
        case kFocus:
            records.focus = focus(record);
            break;
        case kWhiteBalance:
            records.whiteBalance = whiteBalance(record);
            break;
        case kExposure:
            records.exposure = exposure(record);
            break;
        case kShading:
            records.shading = shading(record);
            break;
        case kSaturation:
            records.saturation = saturation(record);
            break;
        default:
            break;
        }
    }
    return records;
}

} // namespace qv::tuning

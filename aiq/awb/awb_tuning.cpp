/*
 * Decodes the white balance record into a Tuning: fixed-point fields become floats, and some
 * values are clamped or replaced by defaults. The settings are read first, then the optional
 * extension, and last the counts are taken from the record's lists.
 */
#include "aiq/awb/awb_tuning.h"

#include <algorithm>

namespace qv::aiq::awb {
namespace {

// The position is the index into presetRanges, so reordering would give modes each other's ranges.
// The record can tune the first eight; candlelight, shade and outdoor keep their defaults.
constexpr std::array<std::uint32_t, 11> kPresetModes{
    QV_AIQ_AWB_DAYLIGHT,    QV_AIQ_AWB_CLOUDY, QV_AIQ_AWB_OVERCAST, QV_AIQ_AWB_FLUORESCENT,
    QV_AIQ_AWB_TUNGSTEN,    QV_AIQ_AWB_SUNSET, QV_AIQ_AWB_INDOOR,   QV_AIQ_AWB_MIXED_LIGHT,
    QV_AIQ_AWB_CANDLELIGHT, QV_AIQ_AWB_SHADE,  QV_AIQ_AWB_OUTDOOR};
constexpr std::size_t kTunablePresets = 8;

constexpr std::int32_t kMinLocusPoints = 10;
constexpr std::int32_t kMaxLocusPoints = 1024;
constexpr std::size_t kMaxPreferences = 256;

// Field values that stand for the default.
constexpr std::uint16_t kDefaultGamutCeiling = 333;
constexpr std::uint16_t kDefaultUnused = 102;

// Eight fractional bits: 384 is 1.5.
float fromQ8(int value)
{
    return static_cast<float>(value) / 256;
}

// Sixteen fractional bits, so an unsigned 16-bit field stays below 1: 32768 is 0.5.
float fromQ16(int value)
{
    return static_cast<float>(value) / 65536;
}

// The order of the reads is the layout of the record: each one moves the reader on, so a field
// must be read even when its value is then dropped.
void readSettings(ByteReader in, Tuning& tuning)
{
    tuning.recordLevel = in.u16();
    // Braces evaluate their items from left to right, which function arguments would not
    // guarantee.
    tuning.margins = {in.u16(), in.u16(), in.u16(), in.u16()};
    tuning.refinedShare = fromQ8(in.u16());
    tuning.initialCct = in.u16();
    tuning.maxSaturation = in.u16();
    tuning.darkLevel = in.u16();
    tuning.darkLevelPerGain = fromQ8(in.u16());
    tuning.videoWindowSeconds = fromQ8(in.u16());
    tuning.previewWindowSeconds = fromQ8(in.u16());
    tuning.otherWindowSeconds = fromQ8(in.u16());
    tuning.minSmoothedFrames = in.u16();
    tuning.greyWorldWeight = fromQ16(in.u16());
    // 384 is taken as 1.5; 256, exactly 1, leaves the default.
    if (const float widening = fromQ8(in.u16()); widening > 1 && widening < 2)
        tuning.boxWidening = widening;
    tuning.minValidCells = in.u16();
    tuning.locusPointCount = std::clamp<std::int32_t>(in.u16(), kMinLocusPoints, kMaxLocusPoints);
    tuning.middleExtension = fromQ8(in.u16());
    tuning.outerExtension = fromQ8(in.u16());
    // Read as signed, so the threshold may be negative.
    tuning.gamutThreshold = fromQ8(in.i16());
    if (const std::uint16_t ceiling = in.u16(); ceiling != kDefaultGamutCeiling)
        tuning.gamutCeiling = fromQ8(ceiling);
    tuning.gamutDesaturation = fromQ8(in.u16());
    if (const std::uint16_t unused = in.u16(); unused != kDefaultUnused)
        tuning.unused[1] = fromQ8(unused);
    // Needs the point count read above. That is at least 10, so the upper bound is at least 9 and
    // the clamp's limits stay in order.
    tuning.searchLength = std::clamp<std::int32_t>(in.u16(), 1, tuning.locusPointCount - 1);
    tuning.minSearchLength = std::max<std::int32_t>(in.u16(), 1);
    tuning.middleCellWeight = fromQ16(in.u16());
    tuning.outerCellWeight = fromQ16(in.u16());
    tuning.dimCellLevel = in.u8();
    tuning.brightCellLevel = in.u8();
    tuning.skinCorrectedDistance = fromQ8(in.u16());
    tuning.skinIgnoredDistance = fromQ8(in.u16());
}

void readExtension(ByteReader in, Tuning& tuning)
{
    in.skip(2); // the flags, which concern the skin points
    tuning.flashIgnoredRatio = fromQ8(in.u16());
    tuning.flashDominantRatio = fromQ8(in.u16());
    tuning.weakEvidence = fromQ8(in.u16());
    tuning.framesBeforeHold = in.u16();
    tuning.settledDeviation = fromQ8(in.u16());
    tuning.farDeviation = fromQ8(in.u16());
    // Pairs of low and high, in the order of kPresetModes.
    for (qv_aiq_cct_range& range : std::span(tuning.presetRanges).first(kTunablePresets))
        range = {in.u16(), in.u16()};
}

} // namespace

qv_aiq_cct_range Tuning::presetRange(std::uint32_t mode) const
{
    // A mode that is not listed gets index 11, which the bounds check turns into an empty range.
    const auto index = static_cast<std::size_t>(std::ranges::find(kPresetModes, mode) - kPresetModes.begin());
    return index < presetRanges.size() ? presetRanges[index] : qv_aiq_cct_range{};
}

const Record* enabledRecord(const tuning::TuningRecords& records)
{
    // A record of level 0 or 1 counts as absent. The pointer refers into the records, which must
    // outlive it.
    return records.whiteBalance && records.whiteBalance->level > 1 ? &*records.whiteBalance : nullptr;
}

Tuning loadTuning(const Record* record)
{
    Tuning tuning;
    if (!record)
        return tuning;
    readSettings(record->reader(), tuning);
    if (const auto& extension = record->extension)
        readExtension(ByteReader(bytesAt(extension->data(), sizeof *extension)), tuning);
    tuning.skinPointCount = static_cast<std::uint32_t>(record->skinPoints.size());
    // The cap also bounds what is later read from the list: of 300 preferences the first 256 are
    // used.
    tuning.preferenceCount = static_cast<std::uint32_t>(std::min(record->preferences.size(), kMaxPreferences));
    tuning.brightnessRangeCount = static_cast<std::uint32_t>(record->brightnessRanges.size());
    return tuning;
}

} // namespace qv::aiq::awb

/*
 * Fills the tuning from the calibration records, replacing the header's defaults only where a
 * record supplies a value. The exposure offset is taken before the tone record is looked for, so
 * it applies even without one.
 */
#include "aiq/gbce/tone_tuning.h"

#include <algorithm>

namespace qv::aiq::gbce {
namespace {

constexpr float kOneQ16 = 65536;
constexpr int kContrastUnit = 4;
constexpr std::uint32_t kTimeUnitUs = 3906; // 1/256 s

} // namespace

ToneTuning::ToneTuning(const tuning::TuningRecords& records)
{
    if (records.exposure && records.exposure->evOffsetQ16)
        evOffset = static_cast<float>(*records.exposure->evOffsetQ16) / kOneQ16;
    if (!records.tone)
        return;
    const tuning::ToneRecord& record = *records.tone;
    entries = std::span(record.entries).first(std::min(record.entries.size(), kMaxEntries));

    ByteReader reader = record.reader();
    const auto fraction = [&] { return static_cast<float>(reader.u16()) / kOneQ16; };
    const auto level = [&] { return (reader.u16() * kInputRange) >> 16; };
    // Each call moves the reader on, so these statements must stay in the record's order. A raw
    // level of 24576 becomes 96.
    selector = reader.u16();
    percentiles.specular = fraction();
    percentiles.white = fraction();
    maxHeadroom = level();
    minHeadroom = level();
    minWhite = level();
    percentiles.darkest = fraction();
    blackOffset = level();
    maxBlack = level();
    // Braces fix the evaluation from left to right, so low is read before high.
    stretchBrightness = {reader.u16(), reader.u16()};

    if (record.extension) {
        const auto [contrastLow, contrastHigh, brightLow, brightHigh, darkLow, darkHigh, smoothing] = *record.extension;
        contrast = {contrastLow * kContrastUnit, contrastHigh * kContrastUnit};
        contrastBrightness = {brightLow, brightHigh};
        lowLightBrightness = {darkLow, darkHigh};
        smoothingUs = smoothing * kTimeUnitUs;
    }
}

} // namespace qv::aiq::gbce

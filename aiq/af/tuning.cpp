/*
 * Reads the focus settings, the optics and the lens table out of a calibration set. loadTuning()
 * starts from the built-in defaults and changes them only if the record's flags ask for it;
 * limits, ratios and steps go through Scale, so for these the record holds factors instead of
 * values. loadOptics() and learnablePositions() share one test for usable optics and so agree on
 * whether there are any. Lens positions are bounded as they are loaded.
 */
#include "aiq/af/tuning.h"

#include "common/numeric.h"

namespace qv::aiq::af {
namespace {

constexpr std::uint16_t kFlagDisabled = 1 << 0;
constexpr std::uint16_t kFlagUseRecord = 1 << 2;
constexpr std::uint16_t kFlagLearning = 1 << 4;
constexpr std::uint8_t kFirstVersionWithLayout = 101;
constexpr Position kDefaultLearnablePositions = 1024;

/// A tuned scale makes thresholds more tolerant by dividing their divisors. 256 stands for 1, and so does 0.
struct Scale {
    // A scale of 512 halves: the divisor 36 becomes 18, and the ratio 7 becomes (896 + 128) / 256
    // = 4, which is 3.5 rounded.
    int of256;

    /// At least 1: a large scale would otherwise make a divisor of 0.
    int divisor(int base) const { return of256 == 0 ? base : std::max(base * 256 / of256, 1); }
    /// Rounded base x 256 / scale. Dividing by 256 once more would make the ratios 0, 0, 0, 0, 1 at a scale of 1.
    int ratio(int base) const { return of256 == 0 ? base : saturate<std::uint8_t>(((base << 16) / of256 + 128) / 256); }
};

SteadyLimits scaled(const SteadyLimits& base, Scale scale)
{
    // The order is that of the fields in SteadyLimits; they are all int, so a swap would compile
    // unnoticed.
    return {scale.divisor(base.brightnessChange),
            scale.divisor(base.lastBrightnessChange),
            scale.divisor(base.focusChange),
            scale.divisor(base.lastFocusChange),
            scale.divisor(base.focusRise),
            scale.divisor(base.lastFocusRise),
            scale.divisor(base.noise)};
}

DepartureRatios scaled(const DepartureRatios& base, Scale scale)
{
    // A large scale can round a ratio to 0, as 4096 does with 7, and that grade is then out of
    // reach, since a difference times 0 exceeds no brightness or focus value. The floor of 1 keeps
    // the drastic grade.
    return {scale.ratio(base.slight), scale.ratio(base.mild), scale.ratio(base.clear), scale.ratio(base.strong),
            std::max(scale.ratio(base.drastic), 1)};
}

StepsPerRange readSteps(ByteReader& reader)
{
    const StepsPerRange base;
    const Scale preview{reader.u16()};
    const Scale video{reader.u16()};
    const Scale coarse{reader.u16()};
    // One scale of 0 discards the other two as well: 512, 0 and 512 leave preview at 14 instead of
    // 7.
    if (preview.of256 == 0 || video.of256 == 0 || coarse.of256 == 0)
        return base;
    return {preview.divisor(base.preview), video.divisor(base.video), coarse.divisor(base.coarse)};
}

const tuning::Optics* opticsRecord(const tuning::CalibrationSet& calibration)
{
    const auto& record = calibration.cmc.optics;
    return record && record->describesFocus() ? &*record : nullptr;
}

} // namespace

Tuning loadTuning(const tuning::CalibrationSet& calibration)
{
    Tuning result;
    const auto& record = calibration.records.focus;
    if (!record)
        return result;
    ByteReader reader(record->bytes);
    // Reading moves the reader on, so the fields that follow a seek depend on the order of these
    // statements.
    const std::uint16_t flags = reader.seek(0x08).u16();
    if ((flags & kFlagUseRecord) == 0)
        return result;

    result.disabled = (flags & kFlagDisabled) != 0;
    result.learning = (flags & kFlagLearning) != 0;
    result.departure = scaled(result.departure, Scale{reader.u16()});
    result.steady = scaled(result.steady, Scale{reader.seek(0x10).u16()});
    result.steadyInVideo = scaled(result.steadyInVideo, Scale{reader.u16()});
    result.lowLight = reader.u16();
    result.stillFrameLimit = reader.u8();
    result.steps = readSteps(reader.seek(0x18));

    // A layout of no windows, or of more than the per-window arrays hold, keeps the default.
    const int columns = reader.seek(0x22).u8();
    const int rows = reader.u8();
    // Records of an earlier version keep 5 by 3, whatever these bytes hold.
    if (record->version >= kFirstVersionWithLayout && columns * rows >= 1 && columns * rows <= kMaxFocusWindows) {
        result.columns = columns;
        result.rows = rows;
    }
    return result;
}

Optics loadOptics(const tuning::CalibrationSet& calibration)
{
    const tuning::Optics* record = opticsRecord(calibration);
    if (!record)
        return {};
    // Bounded first, because the lowest position is held to it: 700 under a highest of 600 becomes
    // 600, and the travel between them cannot be negative.
    const Position highest = boundedPosition(static_cast<std::uint32_t>(record->highestPosition));
    return {.focalLengthUm = static_cast<std::uint16_t>(record->focalLength * 10),
            .infinityTolerance = record->infinityTolerance,
            .infinityMargin = record->nearTolerance,
            .extensionAt100mmUm = record->extensionsUm[1],
            .extensionAt1200mmUm = record->extensionsUm[5],
            .highestPosition = highest,
            .lowestPosition = std::min(boundedPosition(record->lowestPosition), highest),
            .settleTimeUs = record->settleTimeUs};
}

LensTable loadLensTable(const tuning::CalibrationSet& calibration)
{
    if (!calibration.focus)
        return {};
    const tuning::FocusCalibration& focus = *calibration.focus;
    const auto& at = focus.references;
    LensTable lens{focus.start, focus.infinity, at[0], at[1],     at[2],         at[3],
                   at[4],       at[5],          at[6], focus.end, focus.reversed};
    for (const auto entry : LensTable::positions())
        lens.*entry = boundedPosition(lens.*entry);
    return lens;
}

Position learnablePositions(const tuning::CalibrationSet& calibration)
{
    // Asks for the record itself, since the defaults from loadOptics() would not show that it was
    // lacking.
    return opticsRecord(calibration) ? loadOptics(calibration).highestPosition : kDefaultLearnablePositions;
}

} // namespace qv::aiq::af

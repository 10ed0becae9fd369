/*
 * Keeps a tone curve and a gain curve in step with the light of the scene. Each frame with
 * histograms is reduced to a black point, a white point and a signed strength, which enter a
 * filter over time. Both curves are then rebuilt in place from the tuning's tables and the
 * filtered levels, even when the frame brought no new measurement. The settings can override the
 * tuning's choice of how much adapts. The steps along the way are recorded in the makernote.
 */
#include "aiq/gbce/tone_enhancer.h"

#include "common/numeric.h"
#include "common/status.h"

#include <algorithm>
#include <array>
#include <cstdlib>

namespace qv::aiq {
namespace {

using namespace gbce;

constexpr std::uint32_t kFilterWindow = 64;
constexpr std::uint32_t kFilterMinimumCount = 4;
constexpr std::uint32_t kLevelCount = 3;
// Stands in for the brightness when a frame has no exposure data.
constexpr int kBrightnessWithoutExposure = 10;

// Entry 0 is the base of each blend; these two are the alternatives mixed into it.
constexpr std::size_t kHighContrastEntry = 1;
constexpr std::size_t kLowLightEntry = 2;

constexpr qv_mkn_dnid kNoteSetUp = 103;
constexpr qv_mkn_dnid kNoteMeasurement = 104;
constexpr qv_mkn_dnid kNoteRange = 105;
constexpr qv_mkn_dnid kNoteFilterRing = 106;
constexpr qv_mkn_dnid kNoteBlendWeight = 107;
constexpr qv_mkn_dnid kNoteBlendEntry = 108;
constexpr qv_mkn_dnid kNoteFilterCount = 109;
constexpr qv_mkn_dnid kNoteFilterSlot = 110;

/// The layout of the makernote's record of the set-up. The reserved words are where the state keeps addresses: written
/// as 0, since an address changes from run to run and tells a reader only where the library's memory lies.
struct SetUpNote {
    std::uint32_t toneCurveLength = 0;
    std::uint32_t reserved1 = 0;
    std::uint32_t gainCurveLength = 0;
    std::uint32_t reserved2 = 0;
    std::uint32_t inputRange = kInputRange;
    std::uint32_t inputRangeBits = kInputRangeBits;
    std::uint32_t tableLength = 0;
    std::uint32_t entryCount = 0;
    std::array<std::uint32_t, 21> reserved3{};
    std::uint32_t selector = 0;
    std::array<Ramp, 7> ramps{};
    std::array<int, 5> levelLimits{};
    Percentiles percentiles{};
    std::uint32_t smoothingUs = 0;
    std::uint32_t filterWindow = kFilterWindow;
    std::uint32_t filterMinimumCount = kFilterMinimumCount;
    int toeEnd = kToeEnd;
    int shoulderStart = kShoulderStart;
    float evOffset = 0;
    std::array<std::uint32_t, 2> reserved4{};
    Levels levels{};
    std::array<std::uint32_t, 2> reserved5{};
};
// The record is written out as raw bytes, so a field that is added, moved or resized would shift
// what a reader finds.
QV_PIN_SIZE(SetUpNote, 276);

std::array<std::int32_t, kLevelCount> asSample(const Levels& levels)
{
    // smoothedLevels unpacks in this same order, and the rings in the makernote follow it too.
    return {levels.black, levels.white, levels.strengthQ10};
}

} // namespace

ToneEnhancer::ToneEnhancer(const tuning::CalibrationSet& calibration, StatisticsHandler& statistics,
                           tuning::Makernote makernote)
    : tuning_(calibration.records), makernote_(makernote),
      levelFilter_(FilterKind::TimedTrimmedMean, kFilterWindow, kLevelCount)
{
    // Gives the filter the default levels to start from, before a frame has been measured.
    levelFilter_.reset(asSample(Levels{}));

    const Percentiles& at = tuning_.percentiles;
    // measure reads its spread at these fractions, so a fraction that finds no room makes
    // construction fail.
    for (const float fraction : {at.darkest, at.shadows, at.median, at.lights, at.peak, at.white, at.specular}) {
        if (!statistics.registerPercentile(fraction))
            throw Error(QV_ERR_NO_MEMORY);
    }

    if (!tuning_.entries.empty()) {
        toneCurve_ = tuning_.entries.front().toneCurve;
        gainCurve_ = tuning_.entries.front().gainCurve;
    }
    // Holds the addresses and lengths of the curves, so they may be rewritten but not resized
    // after this.
    output_ = {static_cast<std::uint32_t>(toneCurve_.size()), toneCurve_.data(),
               static_cast<std::uint32_t>(gainCurve_.size()), gainCurve_.data(), kInputRange};
    // Comes last, because the note reads the curve length from the output.
    noteSetUp();
}

qv_aiq_gbce_output* ToneEnhancer::run(const FrameStatistics* frame, const qv_aiq_gbce_settings* settings)
{
    // Runs before the check for an empty curve, so measurements are filtered and recorded even
    // without tuned tables.
    if (frame && frame->histograms())
        measure(*frame, settings ? settings->ev : 0);
    if (toneCurve_.empty())
        return nullptr;

    const bool overridden = settings && settings->selector != QV_AIQ_GBCE_FROM_TUNING;
    // One selector serves both curves, so they are stretched and blended alike.
    const std::uint32_t selector = overridden ? static_cast<std::uint32_t>(settings->selector) : tuning_.selector;
    // Follows the measurement, so the recorded filter state is the one from which the curves below
    // are built.
    noteFilter();
    rebuild(toneCurve_, &tuning::ToneRecord::Entry::toneCurve, buildToneCurve, selector);
    rebuild(gainCurve_, &tuning::ToneRecord::Entry::gainCurve, buildGainCurve, selector);
    return &output_;
}

void ToneEnhancer::measure(const FrameStatistics& frame, float ev)
{
    const ToneSpread spread(frame.histograms()->processed.luma, tuning_.percentiles);
    const qv_aiq_exposure* exposure = frame.exposure();
    const int brightness = exposure ? frame.brightness() : kBrightnessWithoutExposure;
    const Levels levels = levelsFor(spread, brightness, ev, tuning_);
    // The raw levels go in with the time of the frame; the curves see them only through the
    // filter.
    levelFilter_.push(asSample(levels), {frame.timeUs(), tuning_.smoothingUs, kFilterMinimumCount});

    // Adding a half rounds a positive gain to the nearest whole number: 2.6 is recorded as 3.
    // Without an exposure it is recorded as 1.
    const int gain = exposure ? saturate<int>(exposure->analog_gain + 0.5F) : 1;
    // The words have no labels, so their order is part of the format.
    makernote_.add(QV_MKN_FMT_S32, kNoteMeasurement,
                   std::array{levels.black, levels.white, levels.strengthQ10, spread.peak, spread.specular,
                              spread.white, spread.lights, spread.median, spread.shadows, spread.darkest,
                              spread.rangeRatioQ10(), spread.shadowRatioQ10(), spread.highlightRatioQ10(), brightness,
                              gain});
}

Levels ToneEnhancer::smoothedLevels() const
{
    auto sample = asSample(Levels{});
    // The sample begins as the default levels, which stand if the filter writes nothing.
    levelFilter_.get(sample);
    return {sample[0], sample[1], sample[2]};
}

void ToneEnhancer::rebuild(std::span<std::uint16_t> curve, Table table, CurveBuilder build,
                           std::uint32_t selector) const
{
    // Also protects the range arithmetic, which needs this length to leave at least one interval
    // between black and white.
    if (curve.size() < kMinCurveLength)
        return;
    const Levels levels = smoothedLevels();
    const int length = static_cast<int>(curve.size());
    // The selectors are compared by order, so their numeric values matter. Below the stretch
    // selector the default levels set the range, whatever was measured.
    const ActiveRange range = ActiveRange::of(selector >= QV_AIQ_GBCE_STRETCH ? levels : Levels{}, length);

    // Entry 0 with weight 0 blends the base table with itself, which leaves it unchanged.
    std::size_t entry = 0;
    std::uint32_t weightQ10 = 0;
    // Both alternatives must exist before either is used, so a tuning with fewer than three
    // entries stays with its base.
    if (selector >= QV_AIQ_GBCE_ADAPTIVE && tuning_.entries.size() > kLowLightEntry) {
        // The sign picks the table and the size is its weight: -512 mixes the low-light entry in
        // by half, and 512 the high-contrast one. A size above kOneQ10 would break the subtraction
        // in the blend.
        entry = levels.strengthQ10 < 0 ? kLowLightEntry : kHighContrastEntry;
        weightQ10 = static_cast<std::uint32_t>(std::abs(levels.strengthQ10));
    }
    build({tuning_.entries.front().*table, tuning_.entries[entry].*table, weightQ10}, range, curve);

    // These three are added once for each curve that is rebuilt. The range is in entries of that
    // curve.
    makernote_.add(QV_MKN_FMT_S32, kNoteBlendWeight, weightQ10);
    makernote_.add(QV_MKN_FMT_S32, kNoteBlendEntry, static_cast<std::int32_t>(entry));
    makernote_.add(QV_MKN_FMT_S32, kNoteRange, std::array{range.begin, range.end, levels.strengthQ10});
}

void ToneEnhancer::noteSetUp() const
{
    constexpr std::uint32_t kDefaultTableLength = 1024;
    const bool tuned = !tuning_.entries.empty();
    // An untuned set-up is recorded as one entry with tables of 1024, although no curves exist
    // then.
    const std::uint32_t tableLength = tuned ? output_.tone_curve_length : kDefaultTableLength;
    // Fields that are not named keep their defaults: the reserved words stay 0, and the levels are
    // those from before a measurement.
    const SetUpNote note{.toneCurveLength = tableLength,
                         .gainCurveLength = tableLength,
                         .tableLength = tableLength,
                         .entryCount = tuned ? static_cast<std::uint32_t>(tuning_.entries.size()) : 1,
                         .selector = tuning_.selector,
                         .ramps = {tuning_.shadowRatioQ10, tuning_.stretchBrightness, tuning_.highlightRatioQ10,
                                   tuning_.rangeRatioQ10, tuning_.contrast, tuning_.contrastBrightness,
                                   tuning_.lowLightBrightness},
                         .levelLimits = {tuning_.blackOffset, tuning_.minHeadroom, tuning_.maxHeadroom,
                                         tuning_.maxBlack, tuning_.minWhite},
                         .percentiles = tuning_.percentiles,
                         .smoothingUs = tuning_.smoothingUs,
                         .evOffset = tuning_.evOffset};
    makernote_.add(QV_MKN_FMT_U8, kNoteSetUp, note);
}

void ToneEnhancer::noteFilter() const
{
    // Without a makernote there is no reader, so the copy of 64 * 3 = 192 words is skipped.
    if (!makernote_)
        return;
    std::array<std::int32_t, std::size_t{kFilterWindow} * kLevelCount> rings{};
    auto* next = rings.data();
    for (std::uint32_t channel = 0; channel < kLevelCount; ++channel)
        next = std::ranges::copy(levelFilter_.ring(channel), next).out;
    makernote_.add(QV_MKN_FMT_S32, kNoteFilterRing, rings);
    makernote_.add(QV_MKN_FMT_S32, kNoteFilterSlot, levelFilter_.nextSlot());
    makernote_.add(QV_MKN_FMT_S32, kNoteFilterCount, levelFilter_.count());
}

} // namespace qv::aiq

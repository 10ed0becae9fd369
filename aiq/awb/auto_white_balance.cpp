/*
 * Each run takes one decision for the frame, derives the colour temperature and the preferred
 * white from it, and replaces the output. Only the ambient path pushes into the smoother, yet
 * flash frames and frames without a measurement read its white. The mode of the previous run is
 * updated after the decision, so that the ambient path can tell a change of mode.
 */
#include "aiq/awb/auto_white_balance.h"

#include "aiq/awb/notes.h"
#include "aiq/awb/preferred_cast.h"

#include <numeric>

namespace qv::aiq {

using namespace awb;

namespace {

constexpr float kStartUpDistance = 0.4F;
constexpr float kNoEvidence = -1; // without a locus to judge by
constexpr qv_aiq_cct_range kTypicalFlash{5500, 6500};

std::optional<Locus> locusOf(const tuning::TuningRecords& records, const Tuning& tuning)
{
    // Built from the record whatever its level, whereas enabledRecord turns low levels down. A
    // locus can therefore exist while record_ is null and the tuning holds its defaults.
    return records.whiteBalance ? Locus::build(*records.whiteBalance, tuning) : std::nullopt;
}

} // namespace

// The order of the members matters: tuning_ is loaded from record_, and locus() hands the address
// of locus_ to the sampler and the estimators, so all three must be initialised before them.
AutoWhiteBalance::AutoWhiteBalance(const tuning::CalibrationSet& calibration, StatisticsHandler& statistics,
                                   tuning::Makernote makernote)
    : makernote_(makernote), record_(enabledRecord(calibration.records)), tuning_(loadTuning(record_)),
      locus_(locusOf(calibration.records, tuning_)), sampler_(tuning_, locus(), statistics.maxGrid().cellCount()),
      estimators_(tuning_, locus(), statistics.maxGrid().cellCount()),
      skin_(tuning_, locus_ ? record_ : nullptr, makernote), flash_(tuning_, calibration.cmc, makernote),
      smoother_(tuning_)
{
    statistics.registerPercentile(tuning_.lowPercentile);
    statistics.registerPercentile(tuning_.highPercentile);
    if (locus_) {
        refinement_.emplace(tuning_, *locus_, record_, makernote);
        const Point white = locus_->whiteAt(tuning_.initialCct);
        // Seeds the smoother, so that it has a white to offer before the first measurement.
        smoother_.push(white, 0, QV_AIQ_FRAME_PREVIEW);
        output_ = {white.x, white.y, white.x, white.y, tuning_.initialCct, kStartUpDistance};
    }
    makernote_.add(QV_MKN_FMT_U8, note::kTuning, tuning_);
    makernote_.add(QV_MKN_FMT_S32, note::kHasLocus, std::int32_t{locus_.has_value()});
}

qv_status AutoWhiteBalance::run(const FrameStatistics* frame, const qv_aiq_awb_settings& settings)
{
    // runCount_ counts only runs that had a frame, so null is accepted until the first of them and
    // is an error from then on.
    if (!frame)
        return runCount_ == 0 ? QV_OK : QV_ERR_ARGUMENT;

    const Decision decision = decide(*frame, settings);
    const Point& white = decision.white;
    const std::uint32_t cct = frame->handler().colors().cctOf(white.x, white.y);
    const Point preferred = preferredWhite(*frame, white, cct);
    output_ = {white.x, white.y, preferred.x, preferred.y, cct, duringStartUp(decision.distance)};
    writeNotes();

    ++runCount_;
    lastMode_ = settings.mode;
    return QV_OK;
}

AutoWhiteBalance::Decision AutoWhiteBalance::decide(const FrameStatistics& frame, const qv_aiq_awb_settings& settings)
{
    // The calibrated flash needs no measurement, so it comes before the statistics are looked at.
    // A manual point without a usable colour falls through to the ambient path.
    if (const auto white = flash_.calibratedWhite(); white && settings.mode == QV_AIQ_AWB_FLASH)
        return {*white};
    if (isLitByFlash(frame))
        return {flash_.whiteOf(frame, estimators_.estimate(frame, sampler_.sample(frame)), smoother_.white())};
    if (settings.mode == QV_AIQ_AWB_MANUAL_POINT && settings.white_position) {
        if (const auto white = colorAt(frame, *settings.white_position, tuning_))
            return {*white};
    }
    return followAmbientLight(frame, settings);
}

AutoWhiteBalance::Decision AutoWhiteBalance::followAmbientLight(const FrameStatistics& frame,
                                                                const qv_aiq_awb_settings& settings)
{
    const qv_aiq_cct_range restriction = restrictionOf(settings);
    const GridSample& sample = sampler_.sample(frame);
    const std::optional<Point> estimate = estimators_.estimate(frame, sample);
    if (!estimate)
        return withoutMeasurement(restriction);

    Point white = *estimate;
    float greyEvidence = kNoEvidence;
    if (refinement_) {
        const Refined refined = refinement_->refine(*estimate, sample.cells, frame.brightness(), restriction);
        // The refined white is blended with the estimate, not put in its place, so the first
        // estimate keeps a say.
        white = mix(refined.white, tuning_.refinedShare, *estimate);
        greyEvidence = refined.greyEvidence;
    }
    white = skin_.correct(frame, white);

    // Judged before the push, while lastMode_ still names the previous run's mode. A held frame
    // pushes the smoother's own white, so the weak measurement does not pull on it.
    const bool held = holds(settings.mode, greyEvidence);
    if (held)
        white = smoother_.white();
    // Whites gathered under another mode must not weigh on this one. In the first run lastMode_ is
    // empty, so the seed is kept.
    if (lastMode_ && *lastMode_ != settings.mode)
        smoother_.forget();
    smoother_.push(white, frame.timeUs(), settings.frame_kind);
    // The sign tells that the white was held: evidence of 0.02 is noted as -0.02.
    makernote_.add(QV_MKN_FMT_F32, note::kGreyEvidence, held ? -greyEvidence : greyEvidence);
    makernote_.add(QV_MKN_FMT_U32, note::kMethod, Method::Measurement);

    // A still has no later frames to converge in, so it gets its own white unsmoothed, with a
    // distance of 0.
    if (settings.frame_kind == QV_AIQ_FRAME_STILL)
        return {white};
    return {smoother_.white(), smoother_.convergenceDistance()};
}

AutoWhiteBalance::Decision AutoWhiteBalance::withoutMeasurement(const qv_aiq_cct_range& restriction) const
{
    // A range of 5000 to 6000 gives the locus at 5500. Nothing is pushed, so the smoother stays as
    // earlier frames left it.
    if (locus_ && restricts(restriction)) {
        makernote_.add(QV_MKN_FMT_U32, note::kMethod, Method::MiddleOfRange);
        return {locus_->whiteAt(std::midpoint(restriction.low, restriction.high))};
    }
    makernote_.add(QV_MKN_FMT_U32, note::kMethod, Method::EarlierFrames);
    return {smoother_.white(), smoother_.convergenceDistance()};
}

qv_aiq_cct_range AutoWhiteBalance::restrictionOf(const qv_aiq_awb_settings& settings) const
{
    if (settings.mode == QV_AIQ_AWB_MANUAL_RANGE && settings.cct_range)
        return *settings.cct_range;
    // Flash mode gets this far only without a calibrated white and in a frame the flash did not
    // light.
    return settings.mode == QV_AIQ_AWB_FLASH ? kTypicalFlash : tuning_.presetRange(settings.mode);
}

/// A frame with hardly a grey in it is no reason to give up a white point that many frames have agreed on.
bool AutoWhiteBalance::holds(std::uint32_t mode, float greyEvidence) const
{
    // Only automatic mode holds, and only if the previous run was automatic too; kNoEvidence is
    // excluded because, being negative, it would pass for weak evidence.
    return mode == QV_AIQ_AWB_AUTO && lastMode_ == mode && greyEvidence != kNoEvidence &&
           greyEvidence < tuning_.weakEvidence && smoother_.frameCount() > tuning_.framesBeforeHold;
}

/// The first few frames always agree with their own mean, which must not pass for convergence.
float AutoWhiteBalance::duringStartUp(float distance) const
{
    // Also keeps a startUpRuns of 0 from reaching the division.
    if (runCount_ >= tuning_.startUpRuns)
        return distance;
    const float progress = static_cast<float>(runCount_) / static_cast<float>(tuning_.startUpRuns);
    // Moves from the start-up distance to the real one: with 10 start-up runs and a real distance
    // of 0, the first run reports 0.4 and the sixth 0.2.
    return progress * (distance - kStartUpDistance) + kStartUpDistance;
}

Point AutoWhiteBalance::preferredWhite(const FrameStatistics& frame, const Point& white, std::uint32_t cct) const
{
    // A missing temperature, or a matrix that starts with 0, leaves the white as it is.
    if (tuning_.preferenceCount < 2 || cct == 0)
        return white;
    const LightMatrices matrices = frame.handler().colors().matricesForCct(cct);
    if (matrices.statistics.front() == 0)
        return white;
    makernote_.add(QV_MKN_FMT_F32, note::kColorMatrix, matrices.statistics);
    // Qualified because the member of the same name hides the free function. first() stays inside
    // the list, as loadTuning caps the count at its size.
    return awb::preferredWhite(std::span(record_->preferences).first(tuning_.preferenceCount), white, cct,
                               frame.brightness(), matrices.inverse);
}

void AutoWhiteBalance::writeNotes()
{
    smoother_.writeNotes(makernote_);
    makernote_.add(QV_MKN_FMT_F32, note::kWhiteAndPreferred,
                   std::array{output_.r_per_g, output_.b_per_g, output_.preferred_r_per_g, output_.preferred_b_per_g});
    makernote_.add(QV_MKN_FMT_F32, note::kDistance, output_.distance);
    makernote_.add(QV_MKN_FMT_U32, note::kCct, output_.cct);
}

} // namespace qv::aiq

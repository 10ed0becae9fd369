#include "aiq/ae/flicker_detector.h"

#include "aiq/ae/fixed_point.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <numeric>

namespace qv::aiq::ae {

namespace {

constexpr int kWarmUpFrames = 3;
constexpr float kLowestMainsHz = 40;

/// Bands with fewer rows than this to a half-period are sampled poorly, and are judged more leniently.
constexpr float kWellSampledRows = 6;
constexpr float kSpacingHeadroom = 1.25f;

/// Of the change of a row, in 1/1024. Far beyond any band; it keeps the tracker's sums from overflowing.
constexpr std::int64_t kMaxRowChange = 1 << 26;

// The share of a profile that regular bands must span, and the least it falls to for poorly sampled ones.
constexpr float kDriftingCoverage = 0.32f;
constexpr float kLeastDriftingCoverage = 0.304f;
constexpr float kStandingCoverage = 0.35f;
constexpr float kLeastStandingCoverage = 0.28f;

// By which share a frame's spacing may differ from that of the frames before it.
constexpr float kSlopeTolerance = 0.09f;
constexpr float kSpacingTolerance = 0.1f;
constexpr float kOneSlopeSpacingTolerance = 0.25f;

constexpr int kFrequencyToleranceHz = 3;
constexpr int kMaxFrequencyScatterHz = 10;

/// Bands that move by less than this share of their period from frame to frame count as standing still: the ratio of
/// two frames then keeps too little of them to be measured.
constexpr double kLeastDriftPerFrame = 0.1;

/// Drifting bands of 30% flicker are found within some 20 frames; those that stay unseen so long are faint, if there.
constexpr int kFramesToSeeDrift = 20;

/// A frame time further than this share from the frame rate's is a glitch, a gap of dropped frames or a new rate. It
/// allows for the jitter of time stamps, and keeps 24 frames a second apart from 25.
constexpr double kFrameTimeTolerance = 0.03;

/// Frames in a row at another frame time that make it the new frame rate.
constexpr int kFramesToTrustRate = 3;

bool isNear(std::int64_t frameTimeUs, std::int64_t rateUs)
{
    return rateUs > 0 && std::abs(static_cast<double>(frameTimeUs - rateUs)) <= kFrameTimeTolerance * rateUs;
}

constexpr double hertzOf(std::uint32_t mains)
{
    return mains == QV_AIQ_FLICKER_50HZ ? 50 : 60;
}

/// The mains nearer to the bands' frequency; QV_AIQ_FLICKER_AUTO without bands.
std::uint32_t mainsNearest(float halfPeriod, float rowsPerQuarterSecond)
{
    if (halfPeriod <= 0)
        return QV_AIQ_FLICKER_AUTO;
    const float hertz = rowsPerQuarterSecond / halfPeriod;
    return std::abs(hertz - 50) < std::abs(hertz - 60) ? QV_AIQ_FLICKER_50HZ : QV_AIQ_FLICKER_60HZ;
}

/// Whether the bands of a mains lie in the same rows from frame to frame. False while the frame time is unknown (0).
bool bandsStandStill(std::uint32_t mains, std::int64_t frameTimeUs)
{
    // The light peaks twice in a mains cycle.
    const double periods = static_cast<double>(frameTimeUs) * 2 * hertzOf(mains) * 1e-6;
    return frameTimeUs > 0 && std::abs(periods - std::round(periods)) < kLeastDriftPerFrame;
}

/// The mains whose bands alone stand still, else QV_AIQ_FLICKER_AUTO: 50 Hz at 25 frames a second, 60 Hz at 15, 24
/// and 30; at 20 and 10 frames both.
std::uint32_t mainsStandingAlone(std::int64_t frameTimeUs)
{
    const bool for50Hz = bandsStandStill(QV_AIQ_FLICKER_50HZ, frameTimeUs);
    if (for50Hz == bandsStandStill(QV_AIQ_FLICKER_60HZ, frameTimeUs))
        return QV_AIQ_FLICKER_AUTO;
    return for50Hz ? QV_AIQ_FLICKER_50HZ : QV_AIQ_FLICKER_60HZ;
}

/// The mean of the `length` values that end at `last`. It rounds down for a power of two, else toward zero.
std::int32_t trailingMean(std::span<const std::int32_t> values, int last, int length)
{
    const auto window = values.subspan(last - length + 1, length);
    const std::int32_t sum = std::accumulate(window.begin(), window.end(), 0);
    const auto divisor = static_cast<unsigned>(length);
    return std::has_single_bit(divisor) ? sum >> std::countr_zero(divisor) : sum / length;
}

void addIfSeen(HalfPeriods& running, const HalfPeriods& more)
{
    if (more.sum > 0)
        running = {running.sum + more.sum, running.count + more.count};
}

bool slopeAgrees(const HalfPeriods& slope, const HalfPeriods& before, const HalfPeriods& after)
{
    return slope.count == 0 || before.count == 0 ||
           std::abs(slope.mean() - before.mean()) <= kSlopeTolerance * after.mean();
}

} // namespace

// A grid is accepted by its cell count, so it may be a single column as tall as that.
FlickerDetector::FlickerDetector(GridSize maxGrid)
    : rowSums_(std::min<std::size_t>(maxGrid.cellCount(), std::numeric_limits<std::uint16_t>::max())),
      previousRowSums_(rowSums_.size()), profile_(rowSums_.size())
{
}

std::uint32_t FlickerDetector::decide(const LumaMap& luma, std::int32_t readoutUs, std::int64_t frameTimeUs)
{
    // The light peaks twice in a mains cycle, so a half-period of the bands is a quarter of the cycle.
    const float rowsPerQuarterSecond = static_cast<float>(luma.height) * 1e6f / (4 * static_cast<float>(readoutUs));
    const float longestHalfPeriod = rowsPerQuarterSecond / kLowestMainsHz;

    sumRows(luma);
    Estimate& estimate = estimates_[++frames_ % kSpacingFrames];
    estimate = {};
    if (framesOfThisSize_ > kWarmUpFrames) {
        estimate = driftingBands(longestHalfPeriod);
        watchForDrift(estimate, rowsPerQuarterSecond, frameTimeUs);
        if (decision_ == QV_AIQ_FLICKER_AUTO && estimate.halfPeriod == 0) {
            estimate = standingBands(longestHalfPeriod);
            // One frame cannot tell standing bands from drifting ones, which are the main estimator's to find.
            const std::uint32_t standing = mainsStandingAlone(frameTimeUs);
            const std::uint32_t read = mainsNearest(estimate.halfPeriod, rowsPerQuarterSecond);
            if (standing != QV_AIQ_FLICKER_AUTO && read != QV_AIQ_FLICKER_AUTO && read != standing)
                estimate = {};
        }
    }
    const float halfPeriod = steadyHalfPeriod();
    decision_ = classify(halfPeriod > 0 ? rounded(rowsPerQuarterSecond / halfPeriod) : 0);
    return decision_;
}

void FlickerDetector::sumRows(const LumaMap& luma)
{
    if (luma.size() != size_) {
        size_ = luma.size();
        framesOfThisSize_ = 0;
        estimates_ = {};
    }
    framesOfThisSize_ = std::min(framesOfThisSize_, kWarmUpFrames) + 1;

    rowSums_.swap(previousRowSums_);
    for (int y = 0; y < luma.height; ++y) {
        const auto row = luma.row(y);
        rowSums_[y] = std::accumulate(row.begin(), row.end(), 0);
    }
}

FlickerDetector::Estimate FlickerDetector::driftingBands(float longestHalfPeriod)
{
    const float scale = kSpacingHeadroom * longestHalfPeriod;
    const float sampling = scale / kWellSampledRows;
    const int smoothing = sampling < 1 ? 1 : std::min(truncated(scale / 3), 3) + 1;
    const int length = std::max(size_.height - smoothing - 1, 0);

    for (int y = 0; y < size_.height; ++y) {
        const std::int64_t change = std::int64_t{rowSums_[y] - previousRowSums_[y]} * 1024;
        profile_[y] = rowSums_[y] == 0 ? 0 : static_cast<std::int32_t>(std::max(change / rowSums_[y], -kMaxRowChange));
    }
    // In place: each mean lands ahead of the window that it was taken from. No window wraps round from the first row
    // to the last: the bands do not run on across the frame's edge, and a mean of both ends gives the top rows a change
    // that belongs to neither, which can hold the decision back by many frames on some grids and frame rates.
    for (int y = 0; y < length; ++y)
        profile_[y] = trailingMean(profile_, y + smoothing, smoothing);

    const auto halfLength = static_cast<float>(length / 2);
    const BandCriteria criteria{.amplitude = sampling > 1 ? 5 : std::max(3, truncated(5 * sampling)),
                                .tolerance = sampling > 1 ? 0.15f : std::min(0.15f / sampling, 0.21f),
                                .evenness = 4,
                                .ignoreRipple = false,
                                .onePeriodAtMost = halfLength < longestHalfPeriod};
    float coverage = kDriftingCoverage;
    if (sampling < 1)
        coverage = std::max(coverage * sampling, kLeastDriftingCoverage);
    else if (halfLength > scale)
        coverage *= halfLength / scale;

    const BandSpacing spacing = measureBandSpacing(std::span(profile_).first(length), criteria);
    return {spacing, spacing.halfPeriodCovering(static_cast<float>(length) * coverage)};
}

FlickerDetector::Estimate FlickerDetector::standingBands(float longestHalfPeriod)
{
    const float sampling = kSpacingHeadroom * longestHalfPeriod / kWellSampledRows;
    const int window = sampling < 1 ? 3 : 5;
    const int length = std::max(size_.height - window - 1, 0);
    for (int y = 0; y < length; ++y)
        profile_[y] = rowSums_[y + window - window / 2] - trailingMean(rowSums_, y + window, window);

    const BandCriteria criteria{.amplitude = 20,
                                .tolerance = 0.12f,
                                .evenness = 5,
                                .ignoreRipple = true,
                                .onePeriodAtMost = static_cast<float>(length / 2) < longestHalfPeriod};
    const float coverage =
        sampling > 1 ? kStandingCoverage : std::max(kStandingCoverage * sampling, kLeastStandingCoverage);

    const BandSpacing spacing = measureBandSpacing(std::span(profile_).first(length), criteria);
    return {spacing, spacing.halfPeriodCovering(static_cast<float>(length) * coverage)};
}

std::uint32_t FlickerDetector::unseenMains() const
{
    return framesWithoutDrift_ >= kFramesToSeeDrift ? standingMains_ : std::uint32_t{QV_AIQ_FLICKER_AUTO};
}

/// Counts the frames in which the main estimator has not seen the bands of the mains that would drift. Once they are
/// enough, the count stays: if the other mains flickers after all, avoiding the first makes its bands the deeper, and
/// they are soon decided, while going back to a free exposure would hide them again for a while, and so on for ever.
void FlickerDetector::watchForDrift(const Estimate& estimate, float rowsPerQuarterSecond, std::int64_t frameTimeUs)
{
    if (!isFrameOfTheRate(frameTimeUs))
        return;
    const std::uint32_t seen = mainsNearest(estimate.halfPeriod, rowsPerQuarterSecond);
    if (framesWithoutDrift_ < kFramesToSeeDrift && seen != QV_AIQ_FLICKER_AUTO && seen != standingMains_)
        framesWithoutDrift_ = 0;
    else
        framesWithoutDrift_ = std::min(framesWithoutDrift_ + 1, kFramesToSeeDrift);
}

/// Whether a frame came one frame of the frame rate after the last that was taken. An unknown time (0) or a gap
/// neither counts for nor against drift: a dropped frame, frames that were not taken or a time stamp that went back
/// would otherwise cost all the frames counted. A time held for a few frames is a new rate, and a rate at which
/// another mains' bands stand starts the count anew.
bool FlickerDetector::isFrameOfTheRate(std::int64_t frameTimeUs)
{
    if (frameTimeUs <= 0)
        return false;
    if (isNear(frameTimeUs, frameRateUs_)) {
        framesAtNewRate_ = 0;
        return true;
    }
    framesAtNewRate_ = isNear(frameTimeUs, newRateUs_) ? framesAtNewRate_ + 1 : 1;
    newRateUs_ = frameTimeUs;
    if (frameRateUs_ > 0 && framesAtNewRate_ < kFramesToTrustRate)
        return false;
    frameRateUs_ = frameTimeUs;
    framesAtNewRate_ = 0;
    const std::uint32_t standing = mainsStandingAlone(frameRateUs_);
    if (standing == standingMains_)
        return true;
    standingMains_ = standing;
    framesWithoutDrift_ = 0;
    return false;
}

/// The half-period that the last frames agree on, else 0. It takes three frames to become steady, and one to stay so.
float FlickerDetector::steadyHalfPeriod()
{
    BandSpacing running;
    std::size_t agreeing = 0;
    for (const auto& [spacing, halfPeriod] : estimates_) {
        if (spacing.rising.sum <= 0 && spacing.falling.sum <= 0)
            continue;
        const BandSpacing before = running;
        addIfSeen(running.rising, spacing.rising);
        addIfSeen(running.falling, spacing.falling);

        const float deviation = before.halfPeriod() > 0 ? std::abs(halfPeriod - before.halfPeriod()) : 0;
        const float tolerance =
            running.hasBothSlopes() && !spacing.hasBothSlopes() ? kOneSlopeSpacingTolerance : kSpacingTolerance;
        if (deviation >= tolerance * running.halfPeriod() ||
            !slopeAgrees(spacing.rising, before.rising, running.rising) ||
            !slopeAgrees(spacing.falling, before.falling, running.falling)) {
            agreeing = 0;
            break;
        }
        ++agreeing;
    }

    if (agreeing == 0)
        steady_ = false;
    else if (agreeing == kSpacingFrames && running.hasBothSlopes())
        steady_ = true;
    return steady_ ? running.halfPeriod() : 0;
}

std::uint32_t FlickerDetector::classify(std::int32_t frequencyHz)
{
    frequenciesHz_.push(frequencyHz);
    return mainsOf(frequenciesHz_.value().value_or(0), frequenciesHz_.ring(0));
}

std::uint32_t mainsOf(std::int64_t medianHz, std::span<const std::int32_t> recentHz)
{
    std::int64_t scatter = 0;
    for (const std::int32_t sample : recentHz)
        scatter += std::abs(sample - medianHz);
    if (recentHz.empty() || scatter / std::ssize(recentHz) >= kMaxFrequencyScatterHz)
        return QV_AIQ_FLICKER_AUTO;
    if (std::abs(medianHz - 50) < kFrequencyToleranceHz)
        return QV_AIQ_FLICKER_50HZ;
    return std::abs(medianHz - 60) < kFrequencyToleranceHz ? QV_AIQ_FLICKER_60HZ : QV_AIQ_FLICKER_AUTO;
}

} // namespace qv::aiq::ae

/*
 * Blends several guesses at the white point into one weighted mean of red and blue ratios. The
 * grid sample supplies sums, counts and the brightest cell, while the raw histograms of the whole
 * frame supply contrast and cell totals. An estimator that finds nothing adds nothing to the
 * blend, so the others then count for more.
 */
#include "aiq/awb/estimators.h"

#include "aiq/statistics/statistics_handler.h"

namespace qv::aiq::awb {
namespace {

constexpr float kMinMeanCellWeight = 0.1F;

/// 3 for a flat scene.
float sceneContrast(const ChannelHistograms& histograms, const Tuning& tuning)
{
    const auto contrast = [&](const Histogram& channel) {
        return static_cast<float>(channel.percentile(tuning.highPercentile)) /
               static_cast<float>(channel.percentile(tuning.lowPercentile));
    };
    return contrast(histograms.red) + contrast(histograms.green) + contrast(histograms.blue);
}

/// The mean of the levels that more than `strayCount` cells have; 0 when there is none.
float meanOccupiedLevel(const LevelCounts& counts, std::uint32_t strayCount)
{
    // Each occupied level counts once: with 500 cells at level 10, 6 at level 200 and a stray
    // count of 5, the mean is 105.
    std::size_t sum = 0;
    std::size_t occupied = 0;
    for (std::size_t level = 0; level < counts.size(); ++level) {
        if (counts[level] > strayCount) {
            sum += level;
            ++occupied;
        }
    }
    return occupied ? static_cast<float>(sum) / static_cast<float>(occupied) : 0;
}

std::optional<Point> occupancyEstimate(const GridSample& sample, const ChannelHistograms& all, float strayShare)
{
    const auto meanOf = [&](const LevelCounts& counts, const Histogram& channel) {
        // At gain 2 the default share is 0.0002 + 2 * 0.0001 = 0.0004. Of 3072 cells that is 1, so
        // a level needs at least 2 cells to count.
        return meanOccupiedLevel(counts, saturate<std::uint32_t>(strayShare * static_cast<float>(channel.total())));
    };
    const Color mean{meanOf(sample.redCounts, all.red), meanOf(sample.greenCounts, all.green),
                     meanOf(sample.blueCounts, all.blue)};
    // A channel without an occupied level gives no usable ratio, and a green of 0 could not be
    // divided by.
    if (mean.red == 0 || mean.green == 0 || mean.blue == 0)
        return std::nullopt;
    return mean.ratios();
}

} // namespace

Estimators::Estimators(const Tuning& tuning, const Locus* locus, std::size_t maxCells) : tuning_(tuning)
{
    if (locus && tuning.gamutWeight > 0)
        gamut_.emplace(tuning, *locus, maxCells);
}

std::optional<Point> Estimators::estimate(const FrameStatistics& frame, const GridSample& sample)
{
    // The test for an empty sample stands apart because the tuned minimum may be 0. Past this
    // point the brightest cell and the sum have a green above 0, as ratios() needs.
    if (sample.cells.empty() || sample.cells.size() < tuning_.minValidCells)
        return std::nullopt;
    const ChannelHistograms& all = frame.histograms()->raw; // there are cells, so there is a grid

    WeightedMean blend;
    blend.add(sample.brightest.ratios(), tuning_.brightestWeight);

    // A flat scene weighs 3 * 0.45 = 1.35 by default; one whose high percentiles are four times
    // the low ones weighs 12 * 0.45 = 5.4.
    const float greyWorldWeight = sceneContrast(all, tuning_) * tuning_.greyWorldWeight;
    blend.add(sample.sum.ratios(), greyWorldWeight);

    const float strayShare = tuning_.occupiedSharePerGain * analogGainOf(frame) + tuning_.occupiedShare;
    if (const auto point = occupancyEstimate(sample, all, strayShare))
        blend.add(*point, tuning_.occupancyWeight);

    if (const auto point = gamut_ ? gamut_->estimate(sample.cells, frame.handler().colors()) : std::nullopt)
        blend.add(*point, tuning_.gamutWeight);

    // The fewer cells lie near the locus, the more it matters to single them out.
    if (sample.weightedSum.green > 0) {
        // A weighted green above 0 means that at least one cell was counted, so the divisor is not
        // 0. A mean weight of 0.25 makes this estimator count four times as much as plain grey
        // world; the lower clamp stops that at ten times.
        const float meanCellWeight = sample.totalWeight / static_cast<float>(sample.weightedCount);
        blend.add(sample.weightedSum.ratios(), greyWorldWeight / std::clamp(meanCellWeight, kMinMeanCellWeight, 1.0F));
    }
    return blend.mean();
}

float estimatorConfidence(const Tuning& tuning)
{
    const float strongestOther = std::max({tuning.gamutWeight, tuning.greyWorldWeight, tuning.occupancyWeight});
    return strongestOther > tuning.brightestWeight ? 1 : tuning.brightestWeight;
}

} // namespace qv::aiq::awb

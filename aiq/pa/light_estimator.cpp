/*
 * Corrects temperature-based light weights by trying the grids of plausible lights on the frame
 * and measuring the colour each leaves. refine first measures plainness, picks candidates and
 * scores them, and then forms one estimate from the whole frame and one from its regions.
 * Plainness decides how the two are blended. The scores and both estimates live in members that
 * the steps pass to each other, so their order matters, and the filters carry plainness and region
 * weights from frame to frame.
 */
#include "aiq/pa/light_estimator.h"

#include "common/maths.h"
#include "common/numeric.h"

#include <algorithm>
#include <cmath>
#include <tuple>

namespace qv::aiq::pa {
namespace {

constexpr int kPlain = 255; ///< the plainness of a frame without any texture
constexpr int kMinMeanLevel = 21;
constexpr float kPlainResponseRatio = 3.8F; ///< plainness is gone at one more

constexpr std::uint32_t kFilterWindow = 16;
constexpr std::uint32_t kFilterAgeUs = 1'500'000;
constexpr std::uint32_t kFilterMinimumCount = 3;

constexpr std::size_t kVotingRegions = 6;
constexpr float kWorstScore = 1;

/// A region's vote is divided by these.
constexpr std::array<std::uint16_t, LightEstimator::kRegionCount> kVoteDivisors{256, 4, 2, 2, 4, 256, //
                                                                                16,  2, 1, 1, 2, 16,  //
                                                                                16,  2, 1, 1, 2, 16,  //
                                                                                256, 4, 2, 2, 4, 256};

/// Lights of these types are easily mistaken for each other. Each is paired with the first of its two that exists.
struct Lookalikes {
    std::uint16_t type;
    std::array<std::uint16_t, 2> others;
};
constexpr std::array<Lookalikes, 3> kLookalikes{{{1, {12, 20}}, {12, {20, 1}}, {20, {12, 1}}}};

std::optional<std::size_t> lookalikeOf(std::uint16_t type, const std::vector<tuning::ShadingGrid>& grids)
{
    const auto* entry = std::ranges::find(kLookalikes, type, &Lookalikes::type);
    if (entry == kLookalikes.end())
        return std::nullopt;
    // The order matters: type 12 is paired with type 20 if a grid has it, and with type 1 only
    // otherwise.
    for (const std::uint16_t other : entry->others) {
        if (const auto found = std::ranges::find(grids, other, &tuning::ShadingGrid::lightType); found != grids.end())
            return static_cast<std::size_t>(found - grids.begin());
    }
    return std::nullopt;
}

/// Full at the frame's temperature, falling to 0 at 0.4 and at 1.4 times that.
std::uint16_t closeness(std::uint64_t lightCct, std::uint32_t cct)
{
    // At 5000 the limits are 2000 and 7000, so lights at 3500 and at 6000 both get half the full
    // weight.
    const auto lowest = static_cast<std::uint64_t>(static_cast<float>(cct) * 0.4F);
    const auto highest = static_cast<std::uint64_t>(static_cast<float>(cct) * 1.4F);
    if (lightCct <= lowest || lightCct >= highest)
        return 0;
    return static_cast<std::uint16_t>(lightCct <= cct ? (lightCct - lowest) * kFullWeight / (cct - lowest)
                                                      : (highest - lightCct) * kFullWeight / (highest - cct));
}

CellRect regionRect(std::size_t region, GridSize frame)
{
    // The division rounds down, so cells left over at the far edges belong to no region. Region 8
    // lies in column 2 of row 1.
    const GridSize size{frame.width / LightEstimator::kRegionColumns, frame.height / LightEstimator::kRegionRows};
    const int index = static_cast<int>(region);
    return {index % LightEstimator::kRegionColumns * size.width, index / LightEstimator::kRegionColumns * size.height,
            size};
}

/// 1 up to `full`, 0 from `none`.
float credit(float score, float full, float none)
{
    if (score <= full)
        return 1;
    // The division is reached only with the score between the two limits, so it cannot be by zero.
    return score < none ? (none - score) / (none - full) : 0;
}

std::uint16_t smooth(TemporalFilter<std::int32_t>& filter, std::int32_t sample, std::uint64_t timeUs)
{
    filter.push(sample, {timeUs, kFilterAgeUs, kFilterMinimumCount});
    // Until the filter yields a value, the raw sample is used.
    return static_cast<std::uint16_t>(filter.value().value_or(sample));
}

} // namespace

LightEstimator::LightEstimator(const tuning::Shading& shading, tuning::BayerOrder order, GridSize maxGrid)
    : trial_(shading, order, maxGrid), candidates_(shading.grids.size()), byFrame_(shading.grids.size()),
      byRegions_(shading.grids.size()), frameScores_(shading.grids.size()),
      plainnessFilter_(FilterKind::TimedTrimmedMean, kFilterWindow),
      weightFilters_(shading.grids.size(), {FilterKind::TimedTrimmedMean, kFilterWindow})
{
    for (const tuning::ShadingGrid& grid : shading.grids)
        lights_.push_back({cctFromXy(grid.light.x(), grid.light.y()), lookalikeOf(grid.lightType, shading.grids)});
    // The frame scores serve here only as a vector of the right size, giving each region one entry
    // per light.
    regionScores_.fill(frameScores_);
}

void LightEstimator::refine(Weights& weights, const FrameStatistics& frame, std::uint32_t cct, const GridCrop& crop,
                            const ShadingTables& applied)
{
    const int plainness = measurePlainness(frame);
    const int candidateCount = chooseCandidates(weights);
    // With no plainness and fewer than two candidates there is nothing to choose between, so the
    // weights by temperature stand.
    if ((plainness == 0 && candidateCount < 2) || !trial_.load(*frame.colorGrid(), crop, applied))
        return;
    // This must come before scoreLights, which uses these weights to decide which lights to try
    // besides the candidates.
    for (std::size_t light = 0; light < lights_.size(); ++light)
        byFrame_[light] = plainness > 0 ? closeness(lights_[light].cct, cct) : 0;
    scoreLights(frame.colorGrid()->size(), plainness);

    // A fully plain frame skips the regions, whose old weights then count for nothing in the
    // blend. The caller's weights are written only at the end, so each early return leaves them as
    // they were.
    if (plainness < kPlain && !estimateFromRegions(frame.timeUs()))
        return;
    if (plainness > 0 && !favourBestFrameScores(byFrame_))
        return;
    for (std::size_t light = 0; light < lights_.size(); ++light) {
        // With plainness 51 the frame counts for a fifth: 200 by frame and 100 by regions give
        // 120.
        const int blend = byFrame_[light] * plainness + byRegions_[light] * (kPlain - plainness);
        weights[light] = static_cast<std::uint16_t>((blend + kPlain / 2) / kPlain);
    }
}

/// 0 to kPlain, by how little the sharpness varies over the frame.
int LightEstimator::measurePlainness(const FrameStatistics& frame)
{
    if (frame.histograms()->processed.meanLevel < kMinMeanLevel || !frame.focusGrid())
        return 0;
    const auto [weakest, strongest] = std::ranges::minmax(frame.focusGrid()->responseA);
    if (weakest <= 0)
        return 0;
    const float ratio = static_cast<float>(strongest) / static_cast<float>(weakest);
    // Ratios up to 3.8 count as fully plain and from 4.8 as not plain at all; 4.3 gives about 127.
    const float share = std::clamp(1 - (ratio - kPlainResponseRatio), 0.0F, 1.0F);
    return smooth(plainnessFilter_, static_cast<std::int32_t>(share * kPlain), frame.timeUs());
}

/// Returns how many there are.
int LightEstimator::chooseCandidates(const Weights& weights)
{
    int count = 0;
    for (std::size_t light = 0; light < lights_.size(); ++light) {
        // A light without weight of its own becomes a candidate through its lookalike. With only
        // types 1 and 12 present, weights 180 and 0 become 180 and 180.
        candidates_[light] = std::max(weights[light], weights[lights_[light].lookalike.value_or(light)]);
        count += candidates_[light] != 0 ? 1 : 0;
    }
    return count;
}

void LightEstimator::scoreLights(GridSize size, int plainness)
{
    // Lights that are not tried keep the worst score, so they cannot pass for a region's best by
    // an old result.
    for (std::vector<float>& scores : regionScores_)
        std::ranges::fill(scores, kWorstScore);
    if (plainness > 0)
        std::ranges::fill(frameScores_, 0.0F);

    for (std::size_t light = 0; light < lights_.size(); ++light) {
        if (candidates_[light] == 0 && byFrame_[light] == 0)
            continue;
        // The trial must come before the region scores, which are read from the light just tried.
        const std::optional<float> score = trial_.tryLight(light);
        if (!score)
            continue;
        frameScores_[light] = *score;
        for (std::size_t region = 0; plainness < kPlain && region < kRegionCount; ++region)
            regionScores_[region][light] = trial_.colorLeftIn(regionRect(region, size)).value_or(kWorstScore);
    }
}

bool LightEstimator::estimateFromRegions(std::uint64_t timeUs)
{
    // If no region is grey enough, the candidates take the place of the votes, sharpened by the
    // scores of the whole frame.
    if (!voteByRegions()) {
        std::ranges::copy(candidates_, byRegions_.begin());
        if (!favourBestFrameScores(byRegions_))
            return false;
    }
    // Each light is smoothed by itself, which can change the sum, so the weights are normalised
    // afterwards.
    for (std::size_t light = 0; light < lights_.size(); ++light)
        byRegions_[light] = smooth(weightFilters_[light], byRegions_[light], timeUs);
    return normalise(byRegions_);
}

/// The greyest regions vote for their best lights. False when none is grey enough.
bool LightEstimator::voteByRegions()
{
    struct Voter {
        float bestScore;
        std::size_t region;

        bool operator<(const Voter& other) const
        {
            // Equal scores are ordered by region index, which makes the choice of voters
            // repeatable.
            return std::tie(bestScore, region) < std::tie(other.bestScore, other.region);
        }
    };
    std::array<Voter, kRegionCount> voters{};
    for (std::size_t region = 0; region < kRegionCount; ++region)
        voters[region] = {std::ranges::min(regionScores_[region]), region};
    std::partial_sort(voters.begin(), voters.begin() + kVotingRegions, voters.end());

    constexpr float kGreyScore = 0.05F;
    constexpr float kColoredScore = 0.1F;
    constexpr float kRunnerUpMargin = 1.04F;
    const float best = voters.front().bestScore;
    const float fullyTrusted = std::min(best, kGreyScore);
    // The limits follow the best region: at 0.01, trust falls from 1 there to 0 at 0.05, so 0.018
    // gets 0.8. From a best of 0.1 on, nobody is trusted and no vote is cast.
    const float untrusted = std::min(5 * best, kColoredScore);

    bool voted = false;
    std::ranges::fill(byRegions_, 0);
    for (const Voter& voter : std::span(voters).first(kVotingRegions)) {
        const float trust = credit(voter.bestScore, fullyTrusted, untrusted);
        if (trust <= 0 || voter.bestScore > 2 * best)
            continue;
        voted = true;
        for (std::size_t light = 0; light < lights_.size(); ++light) {
            // The region's best light has merit 1, and a light 2% worse has about half. The
            // divisor then favours the centre of the frame over its corners.
            const float merit =
                credit(regionScores_[voter.region][light], voter.bestScore, kRunnerUpMargin * voter.bestScore);
            byRegions_[light] += static_cast<std::uint16_t>(merit * trust * kFullWeight) / kVoteDivisors[voter.region];
        }
    }
    normalise(byRegions_);
    return voted;
}

/// Keeps the lights within a tenth of the best score. False, and `weights` as they were, when none has any weight.
bool LightEstimator::favourBestFrameScores(Weights& weights) const
{
    float best = kWorstScore;
    // A score of 0 means none, so it must not become the best.
    for (const float score : frameScores_)
        best = score > 0 ? std::min(best, score) : best;

    const auto merit = [&](std::size_t light) {
        const float score = frameScores_[light];
        // Only lights without a score lie below the best, so this test also prevents a division by
        // 0. With weights of 200, scores 0.02 and 0.021 give merits of about 10000 and 4762.
        return score < best ? 0
                            : std::trunc(static_cast<float>(weights[light]) * credit(score, best, best * 1.1F) / score);
    };
    // The sum is complete before any weight is overwritten, because merit reads the weights.
    float sum = 0;
    for (std::size_t light = 0; light < weights.size(); ++light)
        sum += merit(light);
    if (sum == 0)
        return false;
    for (std::size_t light = 0; light < weights.size(); ++light)
        weights[light] = saturate<std::uint16_t>(kFullWeight * merit(light) / sum + 0.5F);
    return true;
}

} // namespace qv::aiq::pa

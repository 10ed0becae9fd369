/*
 * Turns a colour temperature into weights for the calibrated grids, and scales arbitrary weights
 * to the full sum.
 */
#include "aiq/pa/shading_weights.h"

#include "common/numeric.h"

#include <algorithm>
#include <optional>

namespace qv::aiq::pa {
namespace {

/// Warmer lights are interpolated in mired, cooler ones in kelvin.
constexpr std::uint32_t kMiredLimitCct = 5500;

// Expects warmer < cct <= cooler, which keeps the unsigned differences from wrapping and the
// divisor from being 0. For 4000 K between 2500 K and 5000 K the mireds are 250, 400 and 200, so
// the share is 50 / 200 = 0.25.
float shareOfWarmer(std::uint32_t warmer, std::uint32_t cooler, std::uint32_t cct)
{
    if (cct >= kMiredLimitCct)
        return static_cast<float>(cooler - cct) / static_cast<float>(cooler - warmer);
    const auto mired = [](std::uint32_t kelvin) { return 1e6F / static_cast<float>(kelvin); };
    return (mired(cooler) - mired(cct)) / (mired(cooler) - mired(warmer));
}

} // namespace

bool normalise(Weights& weights)
{
    const auto sum = static_cast<float>(sumOf(weights));
    if (sum == 0)
        return false;
    // Each weight is rounded by itself, so three equal ones become 85 each and sum to 255.
    for (std::uint16_t& weight : weights)
        weight = static_cast<std::uint16_t>(kFullWeight * static_cast<float>(weight) / sum + 0.5F);
    return true;
}

void weighByTemperature(std::span<const std::uint32_t> gridCcts, std::uint32_t cct, Weights& weights)
{
    std::optional<std::size_t> warmer;
    std::optional<std::size_t> cooler;
    for (std::size_t grid = 0; grid < gridCcts.size(); ++grid) {
        // An exact match counts as cooler and gets the full weight. Among equal grids the first
        // wins.
        if (gridCcts[grid] >= cct) {
            if (!cooler || gridCcts[grid] < gridCcts[*cooler])
                cooler = grid;
        } else if (gridCcts[grid] > (warmer ? gridCcts[*warmer] : 0)) {
            warmer = grid;
        }
    }

    std::ranges::fill(weights, 0);
    if (warmer && cooler) {
        const float share = shareOfWarmer(gridCcts[*warmer], gridCcts[*cooler], cct);
        weights[*warmer] = saturate<std::uint16_t>(share * kFullWeight + 0.5F);
        // Taking the remainder keeps the sum at exactly kFullWeight.
        weights[*cooler] = static_cast<std::uint16_t>(kFullWeight - weights[*warmer]);
    } else {
        weights[warmer.value_or(cooler.value_or(0))] = kFullWeight;
    }
}

} // namespace qv::aiq::pa

// The characterisation has one shading grid for each calibrated light. A mix of them is one weight for each grid.
#pragma once

#include <cstdint>
#include <numeric>
#include <span>
#include <vector>

namespace qv::aiq::pa {

/// The weights of a mix sum to this, but for rounding.
inline constexpr std::uint32_t kFullWeight = 256;

using Weights = std::vector<std::uint16_t>;

inline std::uint32_t sumOf(const Weights& weights)
{
    return std::accumulate(weights.begin(), weights.end(), std::uint32_t{0});
}

/// Scales to kFullWeight. False when every weight is 0.
bool normalise(Weights& weights);

/// Shares the weight between the two grids around `cct`; beyond them, the nearest takes all. There is at least one.
void weighByTemperature(std::span<const std::uint32_t> gridCcts, std::uint32_t cct, Weights& weights);

} // namespace qv::aiq::pa

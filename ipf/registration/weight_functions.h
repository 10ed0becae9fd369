// How much a robust fit trusts an equation, given its residual.
#pragma once

#include <span>
#include <string_view>

namespace qv::hdr {

/// Replaces each residual with its weight. `sigma` is the spread of the residuals. `cutoff`, in sigmas, is where one
/// begins to count as an outlier; 0 selects the function's own. May throw std::bad_alloc.
using WeightFunction = void (*)(std::span<float> residuals, float sigma, float cutoff);

/// "linear", "huber", "tukey", "cauchy" or "L1". Any other name gives "linear".
WeightFunction selectWeightFunction(std::string_view name);

} // namespace qv::hdr

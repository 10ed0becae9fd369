// Least squares that a minority of wrong equations cannot spoil.
//
// The first pass is an ordinary fit. Each further one weighs the equations by how their last residual compares with
// the spread of all residuals, and fits again, until the parameters settle or the error stops falling.
#pragma once

#include "ipf/registration/linear_system.h"
#include "ipf/registration/weight_functions.h"

#include <optional>

namespace qv::hdr {

/// The standard deviation, estimated from the median distance to the median. Overwrites the values, of which there
/// must be at least one.
float robustSpread(std::span<float> values);

/// None when not even the first pass finds a solution. `cutoff` is passed to `weigh`. Throws std::bad_alloc.
std::optional<Parameters> fitRobustly(const LinearSystem& system, WeightFunction weigh, int mostPasses,
                                      float cutoff = 0);

} // namespace qv::hdr

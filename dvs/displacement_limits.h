// How far each axis may be corrected. The envelope is shared out by the axes' weights, so that the output's corner
// stays in the source with all axes at their limits; the corner block is then tried against what the GDC can read.
#pragma once

#include "dvs/tuning.h"

#include <optional>

namespace qv::dvs {

/// The share of the source that the output shows without zoom.
float baseFieldOfView(const qv_dvs2_setup& setup);

struct DisplacementLimits {
    PerAxis limits{};
    bool shiftsOnly = false; ///< the GDC could not follow the other axes, and their limits are 0
};

/// For a setup that stabilises and has possible sizes. Nothing when the GDC cannot even follow the shifts.
std::optional<DisplacementLimits> displacementLimits(const qv_dvs2_setup& setup, const AxisWeights& weights, float zoom,
                                                     const Printer& print);

} // namespace qv::dvs

// Fits the shading grids to one module: its coarse NVM gain grids, brought to the tuning's grid size, multiply the
// golden tables.
#pragma once

#include "tuning/characterisation.h"

#include <qv/nvm.h>

namespace qv::tuning {

/// The values are those of the makernote.
enum class ShadingMethod : std::int16_t {
    None = -1,
    PolynomialFit = 0, ///< a least-squares quartic, which smooths the measurement
    Bicubic = 1,       ///< passes through every node; cannot shrink a grid
};

/// Returns the method that was applied: None, with nothing changed, when an input is missing or does not fit.
ShadingMethod correctShading(Characterisation& cmc, const qv_nvm_content& nvm, ShadingMethod method);

} // namespace qv::tuning

// What a laboratory and a factory would measure on the simulated module: the characterisation and the NVM.
// The module is its own golden sample, so its NVM corrects the tuning to what it already says.
#pragma once

#include "sim/tuning/container_writer.h"
#include "sim/tuning/nvm_writer.h"

namespace sim {

/// The lights of the shading grids, of the golden sensitivities and of the NVM.
inline constexpr std::array<double, 4> kCalibrationKelvins{2856, 4000, 5000, 6500};

inline constexpr int kShadingGridWidth = 17;
inline constexpr int kShadingGridHeight = 13;

/// Records 1 to 3, 7, 10 to 13 and 15 to 20.
std::vector<TuningRecord> characterisationRecords();

/// Record 13, for an actuator that counts up towards macro or, `inverted`, down.
TuningRecord opticsRecord(bool inverted = false);

/// With 9 x 7 shading grids.
Nvm sampleNvm(bool inverted = false);

} // namespace sim

// Trains the cascade stage by stage, each on the faces and the false alarms that the stages before it let through.
// The engine's thresholds are fixed: each stage's tables are scaled until its operating point lies on its threshold.
#pragma once

#include "face/src/cascade.h"
#include "face/train/data_set.h"

#include <memory>

namespace qv::face::train {

std::unique_ptr<Cascade> trainCascade(const DataSet& data, std::uint64_t seed);

} // namespace qv::face::train

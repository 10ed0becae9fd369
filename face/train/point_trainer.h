// Trains the detectors of facial points on varied faces, framed as loosely as the face detector frames them.
#pragma once

#include "face/train/data_set.h"

namespace qv::face::train {

/// The table that PointModel reads.
std::vector<std::uint8_t> trainPoints(const DataSet& data, std::uint64_t seed);

} // namespace qv::face::train

// The ISP's records of the sample tuning.
#pragma once

#include "sim/tuning/container_writer.h"

namespace sim {

/// Adds the set for stills, which serves every kind of frame: the sRGB curve, unchanged hues, neutral saturation,
/// and filters that smooth more and sharpen less as the gain rises.
void addIspRecords(Tuning& tuning);

} // namespace sim

// The tuning that describes the simulated camera.
#pragma once

#include "sim/tuning/container_writer.h"

namespace sim {

/// Every record that the libraries need. Edit the copy for a test, then take its aiqb().
Tuning sampleTuning();

} // namespace sim

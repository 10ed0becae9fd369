// Grey pictures to measure motion on.
#pragma once

#include "sim/support/picture.h"

namespace sim {

/// A horizontal and a vertical sinusoid, added.
Picture drawPlaid(int width, int height, double period);

/// Noise with the same contrast in every octave from 4 to 256 pixels, as natural scenes have.
Picture drawClouds(int width, int height, std::uint64_t seed);

} // namespace sim

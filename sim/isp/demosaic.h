// The two missing colours of each Bayer pixel.
#pragma once

#include "sim/camera/colour.h"

#include <vector>

namespace sim {

/// `mosaic` is in the module's Bayer order, with sides of at least 4.
std::vector<Rgb> demosaic(const std::vector<float>& mosaic, int width, int height);

} // namespace sim

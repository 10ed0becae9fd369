// The whole picture that the sensor reads out.
#pragma once

#include "sim/camera/frame.h"
#include "sim/support/random.h"

namespace sim {

/// module::kBitDepth bits a pixel, black level included, in the module's Bayer order.
struct Bayer {
    int width = 0;
    int height = 0;
    std::vector<std::uint16_t> pixels;

    std::uint16_t at(int x, int y) const { return pixels[y * width + x]; }
    static constexpr int channelAt(int x, int y) { return 2 * (y & 1) + (x & 1); }
};

/// Exposes a frame, scaled to a size of one's choice. `noise` multiplies the sensor's own.
Bayer renderBayer(const Scene& scene, const Frame& frame, int width, int height, float noise, Random& random);

} // namespace sim

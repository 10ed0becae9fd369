// Hand-held exposures of one textured scene of wide range, with the camera's true motion.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace sim {

struct Shot {
    double exposure = 1; ///< relative to one that puts the scene's middle at mid-grey
    double shiftX = 0;   ///< pixels by which the scene has moved in the frame
    double shiftY = 0;
    double degrees = 0; ///< by which it has turned about the frame's centre
    float noise = 0;    ///< standard deviation, in luma levels
    std::uint64_t seed = 1;
    int patchShift = 0; ///< pixels by which a tenth of the scene has moved on its own, right and down
    double sky = 0;     ///< the share of the scene's height, from the top, that is a smooth sky
};

/// Row-major 3 x 3: from a position in a steady frame to the same point of the scene in this shot.
std::array<double, 9> motionOf(const Shot& shot, int width, int height);

/// NV12 with packed rows.
std::vector<std::uint8_t> renderShot(const Shot& shot, int width, int height);

/// How far from its true place `motion` takes the worst of the frame's corners, in pixels.
double worstCornerError(const std::array<double, 9>& motion, const Shot& shot, int width, int height);

/// The mean absolute difference of two blocks of equal size.
double meanDifference(const std::vector<std::uint8_t>& first, const std::vector<std::uint8_t>& second);

} // namespace sim

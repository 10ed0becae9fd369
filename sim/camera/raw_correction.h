// The first two steps of the ISP, which come before it gathers statistics: black level and lens shading.
#pragma once

#include "sim/camera/module.h"

#include <array>
#include <cstdint>
#include <vector>

namespace sim {

/// One value for each module::Channel.
using Quad = std::array<float, module::kChannelCount>;

/// The sensor's black level as a share of its white level.
constexpr float kBlackShare = static_cast<float>(module::kBlackLevel) / module::kWhiteLevel;

/// corrected = (raw - black) x gain, in shares of the white level. By default it removes the sensor's black level,
/// stretches what is left to full scale, and leaves the vignetting.
struct RawCorrection {
    static constexpr float kStretch = 1 / (1 - kBlackShare);

    Quad black{kBlackShare, kBlackShare, kBlackShare, kBlackShare};
    int width = 1; ///< of the grid of gains, whose outer points lie on the edges of the frame
    int height = 1;
    std::vector<Quad> gains{{kStretch, kStretch, kStretch, kStretch}};

    /// The default, and the exact shading correction for a light.
    static RawCorrection forLight(double kelvin);
    /// The default, and four planes of shading gains in which 4096 is 1, as the 3A library hands them out.
    static RawCorrection fromShadingTables(const std::uint16_t* planes, int width, int height);

    /// x and y go from 0 to 1 across the frame.
    float gainAt(int channel, double x, double y) const;

    bool operator==(const RawCorrection&) const = default;
};

} // namespace sim

// Writes the image of a sensor's calibration memory. Nothing is checked, so that a test can write a wrong one.
#pragma once

#include "sim/tuning/byte_writer.h"

#include <array>

namespace sim {

struct Nvm {
    /// Actuator positions with the module held one way.
    struct Focus {
        int nearTarget = 0;
        int farTarget = 0;
        int start = 0;
        int end = 0;
    };

    /// The arrays are in the NVM's Bayer order.
    struct Light {
        double x = 0; ///< CIE 1931, 0.27 to 0.49
        double y = 0;
        std::array<int, 4> sensitivities{}; ///< black level included
        int gainBits = 8;
        std::array<std::vector<double>, 4> shadingGains; ///< row by row, 1 and above
    };

    int versionMajor = 1;
    int versionMinor = 1;
    int actuatorBits = 10;
    std::vector<Focus> focus;
    int gridWidth = 0;
    int gridHeight = 0;
    std::vector<Light> lights;

    ByteVector image() const;
};

/// CRC-16/ARC.
std::uint16_t crc16(std::span<const std::uint8_t> bytes);

} // namespace sim

// The sensor's exposure registers, and the delay between writing them and seeing the result.
#pragma once

#include "sim/camera/module.h"

#include <array>

namespace sim {

/// Values beyond what the sensor can do count as the nearest that it can.
struct SensorRegisters {
    int coarseLines = 600;
    int analogCode = module::kMinAnalogCode;
    int digitalCode = module::kMinDigitalCode;
    int frameLengthLines = module::kFrameLengthLines; ///< the sensor lengthens a frame to fit its integration

    /// The registers that come closest to a time and an analog gain.
    static SensorRegisters forExposure(double exposureUs, double analogGain = 1);

    double exposureUs() const;
    double frameUs() const;
    double analogGain() const;
    double digitalGain() const;
    double gain() const { return analogGain() * digitalGain(); }
    double totalExposure() const { return exposureUs() * gain(); }

    bool operator==(const SensorRegisters&) const = default;
};

class Sensor {
public:
    /// Written after frame N, the registers hold from frame N + 3 on.
    void write(const SensorRegisters& registers) { pipeline_.back() = registers; }
    /// As before streaming starts: the registers hold from the next frame on.
    void preset(const SensorRegisters& registers) { pipeline_.fill(registers); }
    /// The registers last written.
    const SensorRegisters& written() const { return pipeline_.back(); }

    /// Starts a frame, and gives the registers that expose it.
    SensorRegisters startFrame();

private:
    std::array<SensorRegisters, module::kExposureDelayFrames> pipeline_{};
};

} // namespace sim

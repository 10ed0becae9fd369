// Everything that decided one frame, apart from the scene.
#pragma once

#include "sim/camera/lens.h"
#include "sim/camera/light.h"
#include "sim/camera/raw_correction.h"
#include "sim/camera/scene.h"
#include "sim/camera/sensor.h"

#include <cstdint>

namespace sim {

/// Which part of the pixel array is read, and where the camera points.
struct View {
    Area crop;         ///< of the pixel array
    double shiftX = 0; ///< hand shake or a pan: the camera turns right by this share of the field of view
    double shiftY = 0; ///< and down

    /// From a share of the frame to a share of the pixel array.
    double sensorX(double x) const { return crop.left + x * crop.width(); }
    double sensorY(double y) const { return crop.top + y * crop.height(); }

    bool operator==(const View&) const = default;
};

struct Frame {
    int index = -1;           ///< the first frame is 0
    std::uint64_t timeUs = 0; ///< when its first row was read
    SensorRegisters registers;
    Lens lens;
    Light light;
    Flash flash = Flash::Off;
    View view;

    /// The signal, as a share of full scale, of a white surface on the axis: from the ambient light in the row at
    /// share `y` of the frame, which a rolling shutter exposes later than the rows above it.
    float ambientSignal(double y) const;
    /// The same from the flash, one metre away.
    float flashSignal() const;
    /// The variance of a pixel's noise is signal x shotNoise() + readNoise().
    float shotNoise() const;
    float readNoise() const;
};

/// The share of a light that the lens passes to a point of the frame.
Quad lensTransmission(const Frame& frame, double kelvin, double x, double y);

} // namespace sim

/*
 * Converts a frame's light, registers and lens into signal levels, noise terms and lens shading,
 * as shares of full scale or of the light.
 */
#include "sim/camera/frame.h"

namespace sim {

float Frame::ambientSignal(double y) const
{
    // A full crop takes 32000 us to read, so the middle row ends its exposure 16000 us after the
    // first.
    const double readUs = static_cast<double>(timeUs) + y * view.crop.height() * module::kReadoutUs;
    const double lux = light.meanLux(readUs, registers.exposureUs());
    return static_cast<float>(lux * registers.totalExposure() * module::kSignalPerLuxUs);
}

float Frame::flashSignal() const
{
    return static_cast<float>(flashLux(flash) * registers.totalExposure() * module::kSignalPerLuxUs);
}

float Frame::shotNoise() const
{
    // One electron's share of full scale: gain 2 leaves room for 3000 electrons, so each counts
    // 1/3000.
    return static_cast<float>(registers.gain() / module::kFullScaleElectrons);
}

float Frame::readNoise() const
{
    const float sigma = shotNoise() * static_cast<float>(module::kReadNoiseElectrons);
    return sigma * sigma;
}

Quad lensTransmission(const Frame& frame, double kelvin, double x, double y)
{
    Quad passed{1, 1, 1, 1};
    if (!frame.lens.vignetting)
        return passed;
    const double radiusSquared = module::radiusSquared(frame.view.sensorX(x), frame.view.sensorY(y));
    for (int channel = 0; channel < module::kChannelCount; ++channel)
        passed[channel] = 1 / static_cast<float>(1 + (module::cornerGain(channel, kelvin) - 1) * radiusSquared);
    return passed;
}

} // namespace sim

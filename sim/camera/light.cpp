/*
 * Gives the illuminance from the ambient light and the flash.
 */
#include "sim/camera/light.h"

#include "sim/camera/module.h"

#include <cmath>
#include <numbers>

namespace sim {

double Light::meanLux(double endUs, double exposureUs) const
{
    if (mainsHz <= 0 || exposureUs <= 0)
        return lux;
    const double radiansPerUs = 4 * std::numbers::pi * mainsHz * 1e-6;
    // The mean of a cosine over the exposure, from its integral. At 50 Hz an exposure of 10000 us
    // spans one whole flicker period, so the ripple cancels.
    const double ripple = std::sin(radiansPerUs * endUs) - std::sin(radiansPerUs * (endUs - exposureUs));
    return lux * (1 + flickerDepth * ripple / (radiansPerUs * exposureUs));
}

double flashLux(Flash flash)
{
    switch (flash) {
    case Flash::Torch:
        return module::kTorchLux;
    case Flash::PreFlash:
        return module::kPreFlashLux;
    case Flash::Main:
        return module::kMainFlashLux;
    case Flash::Off:
        break;
    }
    return 0;
}

float flashFalloff(float distanceMm)
{
    // The inverse square law, 1 at 1000 mm and 0.25 at 2000 mm.
    return 1e6f / (distanceMm * distanceMm);
}

} // namespace sim

// The light on the scene: a black body that may flicker with the mains, and the camera's flash.
#pragma once

namespace sim {

struct Light {
    double lux = 1000;
    double kelvin = 5000;
    double mainsHz = 0;        ///< 0 for steady light; a lamp flickers at twice this frequency
    double flickerDepth = 0.3; ///< the swing to either side of the mean, as a share of it
    /// The scene's colours are what the sensor sees under this light, worked out from measured spectra, rather than
    /// surface colours for the module's own filters. `kelvin` then matters only to the lens.
    bool sceneAsSeen = false;

    /// The mean illuminance over an exposure that ends at `endUs`.
    double meanLux(double endUs, double exposureUs) const;
};

/// Numbered as the statistics of a frame report it.
enum class Flash { Off, Torch, PreFlash, Main };

/// The illuminance that the flash adds one metre away.
double flashLux(Flash flash);

/// What is left of it at a distance.
float flashFalloff(float distanceMm);

} // namespace sim

// The tuning of the tone curves and of the parameter adaptor.
#pragma once

#include "sim/tuning/container_writer.h"

namespace sim {

struct ToneSetup {
    int toneLength = 1024;
    int gainLength = 256;
    int entryCount = 3;
    double minWhite = 0.8; ///< as a share of full scale: the limit of the stretch
};

/// Record 0x102: the sRGB curve, one with lighter shadows for high contrast, and one with darker ones for low light.
TuningRecord toneRecord(const ToneSetup& setup = {});

enum class ShadingControl { Off = 0, ByTemperature = 1, Estimated = 2 };

/// Record 0x106, with the default timing.
TuningRecord shadingControlRecord(ShadingControl control);

struct ShadingLight {
    int type = 0;
    double kelvin = 5000;        ///< its colour
    double shadingKelvin = 5000; ///< of the black body whose shading it has
};

/// Record 10 for lights of a test's choosing, in the mode that the NVM does not correct.
TuningRecord shadingGridsRecord(const std::vector<ShadingLight>& lights, int width = 17, int height = 13);

} // namespace sim

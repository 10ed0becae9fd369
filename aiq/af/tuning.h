// The settings of auto focus that a tuning file may change.
#pragma once

#include "aiq/af/lens.h"
#include "tuning/calibration_set.h"

namespace qv::aiq::af {

/// A window is steady while each of these stays below its value divided by the limit. All are at least 1.
struct SteadyLimits {
    int brightnessChange;
    int lastBrightnessChange;
    int focusChange;
    int lastFocusChange;
    int focusRise;
    int lastFocusRise;
    int noise;
};

/// A window has departed from its reference by a grade when the difference times the ratio exceeds the value.
struct DepartureRatios {
    int slight = 7;
    int mild = 5;
    int clear = 4;
    int strong = 3;
    int drastic = 2;
};

/// The focusing range is searched in about so many steps. All are at least 1.
struct StepsPerRange {
    int preview = 14;
    int video = 20;
    int coarse = 12;
};

struct Tuning {
    bool disabled = false; ///< leave the output as it is
    bool learning = false;
    int columns = 5;
    int rows = 3;
    Level lowLight = 18; ///< the scene brightness below which video does not search
    int stillFrameLimit = 30;
    DepartureRatios departure;
    SteadyLimits steady{36, 28, 20, 18, 32, 32, 12};
    SteadyLimits steadyInVideo{48, 36, 36, 32, 48, 42, 18};
    StepsPerRange steps;

    /// The scene brightness below which video soon gives up.
    Level dimLight() const { return std::max(light::kDim, 2 * lowLight); }
};

// Each gives the defaults for what the calibration set lacks.
Tuning loadTuning(const tuning::CalibrationSet& calibration);
Optics loadOptics(const tuning::CalibrationSet& calibration);
LensTable loadLensTable(const tuning::CalibrationSet& calibration);

/// How many positions, from 0, learning keeps records for.
Position learnablePositions(const tuning::CalibrationSet& calibration);

} // namespace qv::aiq::af

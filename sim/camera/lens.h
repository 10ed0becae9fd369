// The lens and its focus actuator.
#pragma once

#include "sim/camera/module.h"

#include <algorithm>

namespace sim {

struct Lens {
    int position = module::kInfinityPosition; ///< as the actuator counts; a move is over by the next frame
    bool inverted = false;                    ///< the actuator counts from macro towards infinity
    bool fixedFocus = false;                  ///< there is no actuator, and `position` has no effect
    bool vignetting = true;

    /// Where the lens stands, on the scale of module::focusPosition.
    double focusPosition() const
    {
        if (fixedFocus)
            return module::focusPosition(module::kFixedFocusDistanceMm);
        const int reached = std::clamp(position, 0, module::kMaxLensPosition);
        return inverted ? module::kMaxLensPosition - reached : reached;
    }
};

/// The diameter of the blur circle, in sensor pixels, for each position that the lens is away from focus.
constexpr double kBlurPixelsPerPosition = 1 / (module::kPositionsPerUm * module::kFNumber * module::kPixelPitchUm);

} // namespace sim

// A drawn head and shoulders, shaded well enough for a detector that has only ever seen photographs.
#pragma once

#include "sim/support/picture.h"

#include <array>

namespace sim {

struct DrawnFace {
    using Colour = std::array<std::uint8_t, 3>; ///< sRGB

    /// Pixels; (0, 0) is the centre of the top-left one.
    struct Place {
        float x;
        float y;
    };

    Place centre{0, 0}; ///< of the face's box, which reaches from the forehead to below the mouth
    float side = 120;   ///< of that box; with hair and shoulders the figure is 2.2 times as wide
    float roll = 0;     ///< degrees, counter-clockwise on screen
    Colour skin{224, 172, 142};
    Colour hair{66, 44, 32};
    Colour iris{84, 70, 52};
    Colour pupil{14, 12, 12};
    float pupilShare = 0.5f; ///< of the iris's radius; a flash in the dark meets about 0.7
    Colour shirt{62, 92, 140};

    // Left and right as the camera sees an upright face.
    Place leftEye() const;
    Place rightEye() const;
    Place mouth() const;
    float pupilRadius() const;
};

/// Paints the figure, antialiased, over a grey or colour picture.
void drawFace(Picture& picture, const DrawnFace& face);

} // namespace sim

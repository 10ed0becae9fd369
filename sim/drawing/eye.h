// A drawn eye in close-up: pupil, iris and white between two lids, with the glint of a flash.
#pragma once

#include "sim/support/picture.h"

#include <array>

namespace sim {

struct DrawnEye {
    using Colour = std::array<std::uint8_t, 3>; ///< sRGB

    static constexpr Colour kSkin{224, 172, 142};
    static constexpr Colour kRedPupil{170, 35, 40};
    static constexpr Colour kBlackPupil{14, 14, 14};
    static constexpr Colour kBlueIris{70, 110, 160};
    static constexpr Colour kBrownIris{96, 62, 38};
    static constexpr Colour kHazelIris{150, 115, 60};

    /// Pixels; (0, 0) is the centre of the top-left one.
    float x = 0;
    float y = 0;
    float pupilRadius = 10;
    Colour pupil = kRedPupil;
    Colour iris = kBlueIris;
    bool glint = true;
    float glintShift = 0.25f; ///< from the centre, up and to the left, in pupil radii
    float glintSize = 0.25f;  ///< the glint's radius, in pupil radii

    float irisRadius() const { return 1.8f * pupilRadius; }
    float halfWidth() const { return 2.2f * irisRadius(); } ///< from the centre to a corner of the eye

    /// The glint lies up and to the left of the centre.
    float glintX() const { return x - glintShift * pupilRadius; }
    float glintY() const { return y - glintShift * pupilRadius; }
    float glintRadius() const { return glintSize * pupilRadius; }
};

/// A colour picture of bare skin.
Picture skinPicture(int width, int height, DrawnEye::Colour skin = DrawnEye::kSkin);

/// Paints the eye, antialiased, over a colour picture.
void drawEye(Picture& picture, const DrawnEye& eye);

/// Paints a band `depth` pixels deep whose top follows the lower lid `offset` pixels below it, across the eye's
/// width: the reddish-brown fold or shadow that lies under many eyes.
void drawLowerLidBand(Picture& picture, const DrawnEye& eye, float offset, float depth, DrawnEye::Colour colour);

/// Paints an ellipse centred on the eye's inner (left) corner, `reach` pixels to either side and half the iris's
/// radius up and down: the reddish caruncle and skin that fill the corner.
void drawInnerCorner(Picture& picture, const DrawnEye& eye, float reach, DrawnEye::Colour colour);

/// Paints a band `width` pixels deep across the eye's width whose lower edge passes `gap` pixels above the iris's top
/// at the eye's centre and rises towards the inner corner: a fold or crease of the upper lid.
void drawUpperLidCrease(Picture& picture, const DrawnEye& eye, float gap, float width, DrawnEye::Colour colour);

/// Adds independent noise of `sigma` levels to every channel of every pixel.
void addNoise(Picture& picture, float sigma, std::uint64_t seed);

} // namespace sim

// The last word on whether an eye is red. The earlier steps take any pixel with a little more Cr than Cb for red, and
// most skin and every brown or hazel iris has that much; they find a "pupil" in a normal eye as readily as in a red
// one. What sets a red pupil apart is its hue: the light that the retina sends back is red, or red towards magenta,
// while skin and irises owe their colour to melanin and lean towards yellow (green above blue). A red pupil is also
// clearly red, and redder in hue than the iris and skin around it, or far redder, or, where a pink or magenta light
// has tinted the skin towards the pupil's hue, far more saturated: skin stays pale in any light. And a pupil is ringed
// by iris: no side of it is redder than the pupil, while a reddish lid, crease or corner runs on beyond its ends.
// And the pupil lies on the eye that the point was put on: going out from that point, the dark eye gives way to the
// brighter lids and white, and a red lid or crease lies beyond that step, a red pupil within it.
#pragma once

#include "ipf/redeye/outline.h"

namespace qv::redeye {

struct Redness {
    Rgb pupil;       ///< the mean colour within the red edges, without the glint
    Rgb surround;    ///< the mean colour of a ring around the traced outline
    Rgb reddestSide; ///< the mean colour of the reddest of four strips beside the red area

    /// Degrees from pure red: negative towards magenta, positive towards yellow; 60 when red is not the largest
    /// channel or the colour has no hue.
    static int hueOf(Rgb colour);
    static int strengthOf(Rgb colour) { return colour.r - std::max(colour.g, colour.b); }
    /// The spread of the channels in percent of the largest: 0 for grey, 100 for a pure colour.
    static int saturationOf(Rgb colour);
};

Redness measureRedness(const Image& image, const Outline& outline, const std::optional<Rect>& glint);

bool isRedEye(const Redness& redness);

/// No side of the red area is redder than the pupil.
bool isRingedOnEverySide(const Redness& redness);

/// The share of `redArea`, in percent, that lies no further from `eye` than the first clear step from dark to bright
/// on the nearest of eight rays from it.
int shareWithinTheEye(const Image& image, Point eye, const Rect& redArea);

bool liesOnTheEye(int shareWithinTheEye);

} // namespace qv::redeye

// A first, rough fix on the pupil. From a red pixel near the eye point, eight rays look for the end of the red, and
// eight more for the step from dark to bright. Their edges span three nested rectangles.
#pragma once

#include "ipf/redeye/image.h"

namespace qv::redeye {

struct Location {
    Point seed;  ///< a red pixel
    Rect red;    ///< tight around the red area
    Rect dark;   ///< around the whole dark area
    Rect search; ///< the pupil cannot reach beyond this
    ColourBox darkColours;
    ColourBox pupilColours;
};

/// The eye point if it is red, else the best red pixel in the smallest window around it that has one.
std::optional<Point> findSeed(const Image& image, Point eye);

/// Nothing for a pupil that is too large or is cut by the image's border.
std::optional<Location> locatePupil(const Image& image, Point seed);

} // namespace qv::redeye

// Takes the red out. The pixels within the red edges lose their redness, ramps along rows and columns blend them into
// the iris, and a light blur hides the seams. All of it happens on a copy of the eye's surroundings.
#pragma once

#include "ipf/redeye/references.h"

namespace qv::redeye {

struct Correction {
    Cutout pixels;
    Rect area;  ///< the part of `pixels` that replaces the still's: whole 2 x 2 blocks
    Rect pupil; ///< the rows and columns between the red edges: what was taken for the pupil
};

/// Nothing when no pixel within the outline looks like pupil.
std::optional<Correction> retouch(const Image& image, const Outline& outline, const References& references);

} // namespace qv::redeye

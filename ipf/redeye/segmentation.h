// Turns the rough location into the pupil's pixels. A region grows from the reddest pixel above a Cr threshold, which
// is bisected until the region has the size and shape of a pupil. A glint near the pupil's rim bites a piece out of
// that region, so the pupil is then grown again, around the glint.
#pragma once

#include "ipf/redeye/location.h"
#include "ipf/redeye/region.h"

namespace qv::redeye {

struct Pupil {
    Point seed; ///< where the region grew from
    Region region;
    std::optional<Rect> glint;
};

std::optional<Pupil> segmentPupil(const Image& image, const Location& location);

} // namespace qv::redeye

// Traces the boundary of the eye's dark area: each line is walked from inside the pupil outward, to a step from dark
// to bright. The pupil's rows come first; their ends then say which columns to walk.
#pragma once

#include "ipf/redeye/outline.h"
#include "ipf/redeye/segmentation.h"

namespace qv::redeye {

/// An outline with boundaries, but no red edges yet. Nothing when it is too wide for an eye.
std::optional<Outline> traceBoundary(const Image& image, const Location& location, const Pupil& pupil);

} // namespace qv::redeye

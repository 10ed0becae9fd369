// Finds the edge of the red area: each line is walked back in from its boundary, to the strongest rise in Cr.
#pragma once

#include "ipf/redeye/outline.h"

namespace qv::redeye {

/// Fills in the red edges and the two red end rows. Between these rows, the left and the right side then have a red
/// edge on every line. False when there is too little red to correct.
bool traceRedEdges(Outline& outline, const Image& image, const std::optional<Rect>& glint);

} // namespace qv::redeye

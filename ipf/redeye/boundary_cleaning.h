// Makes a continuous boundary of scans that were each made alone. Strays are dropped or pulled in; then the connected
// piece with the best contrast is trusted, and the rest is traced again from its two ends.
#pragma once

#include "ipf/redeye/outline.h"

namespace qv::redeye {

/// Afterwards every line has a boundary. The top and the bottom side are given the row that they arch over.
void cleanBoundary(Side& side, const Image& image, const std::optional<EndRow>& archedRow);

/// Cuts off what the four clean sides have beyond the points where they meet.
void trimCorners(Outline& outline);

} // namespace qv::redeye

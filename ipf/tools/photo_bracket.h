// Brackets from photographs, registered as an HDR capture registers its frames: the same tables, pyramids and call.
#pragma once

#include "ipf/hdr/state.h"
#include "sim/support/picture.h"

#include <optional>
#include <vector>

namespace qv::hdr {

/// NV12 of BT.601 in full range, with packed rows. An odd last row or column is left out.
std::vector<std::uint8_t> nv12Of(const sim::Picture& rgb);

/// The motion from a position in the middle frame to the same point in `frame`, or none when registration could not
/// match them. A darker frame takes the place of the first exposure of a capture, a brighter one that of the last.
std::optional<Transform> motionOf(const std::vector<std::uint8_t>& middle, const std::vector<std::uint8_t>& frame,
                                  Geometry geometry);

/// Scaled so that the last element is 1.
Transform inverseOf(const Transform& matrix);

} // namespace qv::hdr

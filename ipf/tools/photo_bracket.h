// Brackets from photographs, registered as an HDR capture registers its frames: the same tables, pyramids and call.
#pragma once

#include "ipf/hdr/state.h"
#include "ipf/registration/pyramid.h"
#include "sim/support/picture.h"

#include <optional>
#include <string>
#include <vector>

namespace qv::hdr {

/// NV12 of BT.601 in full range, with packed rows. An odd last row or column is left out.
std::vector<std::uint8_t> nv12Of(const sim::Picture& rgb);

/// What registration is given for a frame and its middle frame.
struct PhotoBracket {
    qv_hdr_state state;
    int slot; ///< the frame's place in the capture
    std::array<std::vector<std::uint8_t>, kPyramidCount> levelPixels;
    std::array<Pyramid, kPyramidCount> pyramids;

    PhotoBracket(const std::vector<std::uint8_t>& middle, const std::vector<std::uint8_t>& frame, Geometry geometry);
    PhotoBracket(const PhotoBracket&) = delete;
    PhotoBracket& operator=(const PhotoBracket&) = delete;

    /// The frame's motion, as below.
    std::optional<Transform> registerFrame();
};

/// The motion from a position in the middle frame to the same point in `frame`, or none when registration could not
/// match them. A darker frame takes the place of the first exposure of a capture, a brighter one that of the last.
std::optional<Transform> motionOf(const std::vector<std::uint8_t>& middle, const std::vector<std::uint8_t>& frame,
                                  Geometry geometry);

/// Why the warp of a capture would refuse `motion` in frames of `geometry`; none where it would apply it. A capture
/// puts the middle frame in the place of a frame that it refuses.
std::optional<std::string> warpRefusal(Geometry geometry, const Transform& motion);

/// Scaled so that the last element is 1.
Transform inverseOf(const Transform& matrix);

} // namespace qv::hdr

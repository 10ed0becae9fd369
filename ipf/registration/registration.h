// Registration finds how the camera moved between two frames.
//
// It walks their pyramids from coarse to fine, so that the motion left at each level is about a pixel. There the
// difference in brightness is nearly linear in the motion: a step writes that equation down at some hundreds of points,
// solves for an increment with a fit that ignores what moved in the scene, and adds it to the model. The cost of a
// step does not grow with the frame.
#pragma once

#include "ipf/hdr/state.h"
#include "ipf/registration/pyramid.h"

namespace qv::hdr {

/// For each record i that registers, transform i receives the motion from the record's anchor to pyramid i; a
/// reference that does not register receives the identity. There is one transform for each record, and all pyramids
/// have one geometry.
///
/// False, with nothing written, for a pyramid without levels, fewer transforms than records, a record out of range,
/// lack of memory, or a frame that could not be matched to its anchor. Where frames offer nothing to go by, the
/// result is the identity.
bool registerImages(std::span<const Pyramid> pyramids, std::span<const qv_hdr_align_params> records,
                    std::span<Transform> transforms);

} // namespace qv::hdr

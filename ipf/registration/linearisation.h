// Turns the difference in brightness between two frames into linear equations for an increment of their motion.
//
// At each point, the anchor and the frame as seen through the model are both measured with a 5 x 5 filter. The
// increment must move the point along their mean gradient by just enough to cancel the difference of their values.
#pragma once

#include "ipf/registration/motion_model.h"

namespace qv::hdr {

/// One equation for each point whose neighbourhood the model maps inside the frame, in the order of the points. These
/// must lie at least two pixels inside the anchor.
LinearSystem linearise(const LevelImage& anchor, const LevelImage& frame, std::span<const Pixel> points,
                       const MotionModel& model, FocalLengths focal);

} // namespace qv::hdr

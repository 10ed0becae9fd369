// Corrects one red eye: locate it, segment its pupil, trace its outline, measure its colours, retouch. Each step may
// give up. All of them stay near the eye, so the cost does not depend on the size of the picture.
#pragma once

#include "ipf/redeye/retouch.h"

namespace qv::redeye {

/// Nothing when the point lies outside the still or no pupil is found there.
std::optional<Correction> correctEye(const Image& still, Point eye);

} // namespace qv::redeye

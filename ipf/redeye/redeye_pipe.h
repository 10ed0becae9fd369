// The automatic red-eye pipe: one engine finds the faces of a still, one their eyes, and one corrects each eye.
#pragma once

#include "ipf/owners.h"

#include <qv/frame.h>

namespace qv::redeye {

/// Takes the still and a face list, and gives a corrected copy of the still.
ipf::EnginePtr makeCorrectionEngine();

/// Pixels between the face's two eye points: the scale that says how large its pupils can be.
double eyeSpacingOf(const qv_face_record& face);

} // namespace qv::redeye

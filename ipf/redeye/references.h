// Measures the colours that steer the correction: what is pupil, what is skin, and how red the result should be.
#pragma once

#include "ipf/redeye/outline.h"

namespace qv::redeye {

struct References {
    YCbCr pupil;       ///< the typical colour of the red area
    YCbCr skin;        ///< the typical colour of the skin around the eye
    int targetRedness; ///< what the corrected pupil keeps
};

/// Nothing when the pupil or the skin has no typical colour.
std::optional<References> measureReferences(const Image& image, const Rect& redArea, const std::optional<Rect>& glint,
                                            const Outline& outline);

} // namespace qv::redeye

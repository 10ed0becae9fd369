// Lights a portrait anew from its relief: a window to one side, a ceiling lamp, the sun, a flash, light from behind.
#pragma once

#include "face/train/portrait.h"
#include "face/train/work.h"

namespace qv::face::train {

class FaceLight {
public:
    FaceLight(const Portrait& portrait, Random& random);

    /// The factor on the portrait's gamma-encoded brightness.
    float operator()(Vec at) const;

private:
    float unshadowed(Vec at, float height) const;

    const Portrait& portrait_;
    Vec toward_;     ///< the light's direction in the image plane, of length 1
    float sideways_; ///< the sine of its angle to the camera's axis
    float frontal_;  ///< the cosine
    float ambient_;
    float softness_; ///< 0 for a point, 1 for a broad source
    float sheen_;
    Vec falloff_;
    std::optional<Placement> toShadow_; ///< of a brim or a wall: it lies where y comes out negative
};

} // namespace qv::face::train

// Gives a portrait another build, expression and pose, as a mapping from the new face back into the portrait.
#pragma once

#include "face/train/portrait.h"
#include "face/train/work.h"

namespace qv::face::train {

class FaceShape {
public:
    /// The portrait as it is.
    explicit FaceShape(const Portrait& portrait) : portrait_(portrait) {}

    /// `youth` runs from 0, an adult, to 1, a small child.
    FaceShape(const Portrait& portrait, float youth, Random& random);

    struct Origin {
        Vec place;
        float intoMouth = 0; ///< how far below the upper lip, where the mouth has been opened; else 0
    };

    /// Where a place of the new face comes from.
    Origin originOf(Vec place) const;

    /// Where a landmark has gone.
    Vec placeOf(Landmark landmark) const;

private:
    /// Moves and stretches what lies within its radii.
    struct Bump {
        Vec centre;
        Vec radii;
        Vec shift;
        Vec stretch;
    };

    void addPair(Landmark left, Vec radii, Vec shift, Vec stretch);
    void chooseBuild(float youth, Random& random);
    void chooseExpression(Random& random);
    void choosePose(Random& random);
    Vec beforeTurning(Vec place) const;
    Origin beforeOpeningMouth(Vec place) const;

    const Portrait& portrait_;
    std::vector<Bump> bumps_;
    float lowerFaceScale_ = 1;
    float mouthOpening_ = 0;
    Vec turnSine_; ///< of yaw and pitch
    Vec turnCosine_{1, 1};
};

} // namespace qv::face::train

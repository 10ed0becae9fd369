// What is painted over a portrait: another complexion, make-up, a beard, glasses and hair.
#pragma once

#include "face/train/data_set.h"

namespace qv::face::train {

/// A piece of a background photograph, laid over face units.
class Texture {
public:
    Texture(const DataSet& data, Random& random);

    float operator()(Vec at) const { return sample(*picture_, reflectedInto(*picture_, toPicture_(at))); }

private:
    const sim::Picture* picture_;
    Placement toPicture_;
};

class FacePaint {
public:
    FacePaint(const Portrait& portrait, const DataSet& data, float youth, float blur, Random& random);

    /// The brightness of a place of the portrait, with the paint on.
    float operator()(Vec at, float intoMouth) const;

private:
    struct Glasses {
        Vec radii;
        float drop;     ///< of the lenses' centres below the eyes
        float rimWidth; ///< 0 for no glasses
        float rimShade;
        float reflection;
        float tint; ///< 1 for black lenses
    };

    struct Hair {
        float shade;
        float sides;  ///< the outline at which it begins
        float fringe; ///< how far down the forehead it comes
        float slant;
        float arch;
    };

    void chooseFeatures(float youth, Random& random);
    void chooseGlasses(Random& random);
    void chooseHair(Random& random);
    float withFeatures(float value, Vec at) const;
    float withComplexion(float value, Vec at) const;
    float withOpenMouth(float value, float intoMouth) const;
    float withGlasses(float value, Vec at) const;
    float withHair(float value, Vec at) const;

    const Portrait& portrait_;
    Texture texture_;
    float blur_;
    float edge_; ///< the width of painted edges
    float smoothing_ = 0;
    float browFading_ = 0;
    float eyeShadow_ = 0;
    float eyelids_ = 0;
    float lipstick_ = 0;
    float beard_ = 0;
    float teethDepth_ = 0;
    float skinScale_ = 1;
    Glasses glasses_{};
    std::optional<Hair> hair_;
};

} // namespace qv::face::train

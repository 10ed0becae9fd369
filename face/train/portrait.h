// A photograph of a face with its landmarks, and the guess at its shape in depth that lets it be turned and lit anew.
//
// Face units are those of the detector's box: 1 is its side, and the eyes lie at (0.31, 0.41) and (0.69, 0.41).
#pragma once

#include "face/train/vec.h"

#include <array>
#include <vector>

namespace qv::face::train {

constexpr Vec kLeftEye{0.31f, 0.41f};
constexpr Vec kRightEye{0.69f, 0.41f};
constexpr Vec kBoxCentre{0.5f, 0.5f};

/// In the order of the columns of landmarks.csv.
enum Landmark {
    EyeL,
    EyeR,
    MouthL,
    MouthR,
    PupilL,
    PupilR,
    EyeOuterL,
    EyeInnerL,
    EyeInnerR,
    EyeOuterR,
    EyeTopL,
    EyeBottomL,
    EyeTopR,
    EyeBottomR,
    BrowOuterL,
    BrowMiddleL,
    BrowInnerL,
    BrowInnerR,
    BrowMiddleR,
    BrowOuterR,
    NoseTip,
    NoseBase,
    NoseL,
    NoseR,
    LipTop,
    LipTopInner,
    LipBottomInner,
    LipBottom,
    Chin,
    kLandmarkCount
};

using Landmarks = std::array<Vec, kLandmarkCount>;

/// The same landmark on the other side of the face.
Landmark opposite(Landmark landmark);

struct Surface {
    float height; ///< toward the camera, in face units
    Vec slope;
};

class Portrait {
public:
    /// `marks` are in pixels.
    Portrait(sim::Picture photo, const Landmarks& marks, float yaw);

    /// In face units, like every place below.
    Vec operator[](Landmark landmark) const { return marks_[landmark]; }

    /// Degrees; positive when the nose points to the right.
    float yaw() const { return yaw_; }

    /// The typical brightness of the skin.
    float skin() const { return skin_; }

    /// 0 to 1. A `blur` of 0 is the photograph, 2 as soft as a face of 23 pixels, and 3 the most; below 0 it sharpens.
    float brightness(Vec at, float blur) const;

    Surface surface(Vec at) const;

    /// Below 1 inside the outline of the face, growing outwards.
    float outline(Vec at) const;

    const sim::Picture& photo() const { return blurs_[0]; }
    const Placement& toPhoto() const { return toPhoto_; }

private:
    float headCentre() const;
    float modelHeight(Vec at) const;
    void buildRelief();
    void measureSkin();

    std::array<sim::Picture, 4> blurs_;
    Placement toPhoto_;
    Landmarks marks_;
    float yaw_;
    float skin_ = 0;
    std::vector<Surface> relief_;
};

} // namespace qv::face::train

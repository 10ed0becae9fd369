// The detectors of facial points. Each slides a patch over its own range of the face frame, in which the face's box
// reaches from (40, 40) to (120, 120). A feature reads one block pattern of the patch and looks up a vote for it.
#pragma once

#include "common/byte_reader.h"
#include "face/src/geometry.h"

#include <array>
#include <vector>

namespace qv::face {

constexpr Point kFrameCorner1{40, 40};
constexpr Point kFrameCorner2{120, 120};
constexpr int kPatternCount = 256;

/// The blocks of level n are 2n + 1 pixels wide.
constexpr int kBlockLevels = 4;

/// Left and right as seen in the picture of an upright face.
enum class FacePoint {
    LeftEye = 0,
    RightEye = 1,
    LeftBrowInner = 2,
    LeftBrowMiddle = 3,
    LeftBrowOuter = 4,
    RightBrowInner = 5,
    RightBrowMiddle = 6,
    RightBrowOuter = 7,
    LeftEyeInner = 8,
    LeftEyeOuter = 10,
    RightEyeInner = 12,
    RightEyeOuter = 14,
    NoseBase = 16,
    LeftMouthCorner = 17,
    UpperLip = 18,
    RightMouthCorner = 19,
    LowerLip = 20,
};

/// Also the layout of a feature in model/points.bin.
struct PointFeature {
    std::uint8_t column; ///< of the centre block's middle, in the patch
    std::uint8_t row;
    std::uint8_t level;
    std::uint8_t weight;
    std::array<std::int8_t, kPatternCount> votes;
};
static_assert(sizeof(PointFeature) == 4 + kPatternCount);

struct PointStage {
    int featureCount;
    int threshold; ///< that the response must exceed
    std::vector<PointFeature> features;

    /// 1024 x the weighted mean of the votes, given the pattern that the feature of each index reads.
    template <typename PatternOf>
    int response(PatternOf patternOf) const
    {
        std::int64_t votes = 0;
        int weights = 0;
        for (int index = 0; index < featureCount; ++index) {
            votes += features[index].weight * features[index].votes[patternOf(index)];
            weights += features[index].weight;
        }
        return static_cast<int>(1024 * votes / weights);
    }
};

struct PointDetector {
    FacePoint point;
    Size patch;
    Point anchor; ///< the point's place in the patch
    Box range;    ///< of the point in the face frame, edges included
    std::vector<PointStage> stages;

    /// The part of the face frame that the patches cover.
    Box searchArea() const;
};

/// The ten detectors that are trained, in the order of the table and as yet without features.
std::vector<PointDetector> untrainedPointDetectors();

class PointModel {
public:
    /// Reads the trained detectors and adds their mirror images. Throws when the table has another shape.
    explicit PointModel(Bytes table);

    const PointDetector& operator[](FacePoint point) const { return detectors_[static_cast<int>(point)]; }

private:
    std::array<PointDetector, 26> detectors_{};
};

/// Built on first use and constant from then on, so all sessions share it.
const PointModel& builtInPointModel();

} // namespace qv::face

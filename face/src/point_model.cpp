/*
 * Builds the point model from a fixed list, which gives ten detectors their geometry and stage
 * thresholds, and a table, which supplies their features in the list's order. Seven of them are
 * then reflected to serve the other side of the face. Detectors are stored by the number of their
 * point.
 */
#include "face/src/point_model.h"

#include "common/status.h"
#include "face/model/tables.h"

namespace qv::face {
namespace {

using enum FacePoint;

constexpr std::pair<FacePoint, FacePoint> kMirrorPairs[] = {
    {LeftEye, RightEye},
    {LeftBrowInner, RightBrowInner},
    {LeftBrowMiddle, RightBrowMiddle},
    {LeftBrowOuter, RightBrowOuter},
    {LeftEyeInner, RightEyeInner},
    {LeftEyeOuter, RightEyeOuter},
    {LeftMouthCorner, RightMouthCorner},
};

// Pattern 9 has bits 0 and 3, top left and right; they become bits 2 and 7, so the result is 132.
int mirroredPattern(int pattern)
{
    // The bits run clockwise from the top left.
    constexpr int kMirroredBit[8] = {2, 1, 0, 7, 6, 5, 4, 3};
    int result = 0;
    for (int bit = 0; bit < 8; ++bit)
        result |= (pattern >> bit & 1) << kMirroredBit[bit];
    return result;
}

PointDetector mirrored(const PointDetector& source, FacePoint point)
{
    constexpr int kFrameWidth = kFrameCorner1.x + kFrameCorner2.x;
    PointDetector mirror = source;
    mirror.point = point;
    mirror.anchor.x = source.patch.width - 1 - source.anchor.x;
    // Frame columns reflect as 160 - x, so the range 56 to 75 becomes 85 to 104, with its ends
    // swapped to stay in order.
    mirror.range.left = kFrameWidth - source.range.right;
    mirror.range.right = kFrameWidth - source.range.left;
    for (PointStage& stage : mirror.stages) {
        for (PointFeature& feature : stage.features) {
            feature.column = static_cast<std::uint8_t>(source.patch.width - 1 - feature.column);
            // A copy, because writing the vote of pattern 1 to place 4 would overwrite one still
            // to be read.
            const auto votes = feature.votes;
            for (int pattern = 0; pattern < kPatternCount; ++pattern)
                feature.votes[mirroredPattern(pattern)] = votes[pattern];
        }
    }
    return mirror;
}

// The bounds keep a mirrored column from going below 0, and a positive weight keeps response()
// from dividing by 0.
bool isSound(const PointFeature& feature, Size patch)
{
    return feature.column < patch.width && feature.row < patch.height && feature.level < kBlockLevels &&
           feature.weight > 0;
}

} // namespace

Box PointDetector::searchArea() const
{
    // The range includes its last position: with columns 56 to 75, a patch 24 wide and its anchor
    // at 12, the area runs from 44 up to, but not including, 87.
    return Box{range.left, range.top, range.right + patch.width, range.bottom + patch.height}.moved(Point{} - anchor);
}

std::vector<PointDetector> untrainedPointDetectors()
{
    return {
        {LeftEye, {24, 32}, {12, 18}, {56, 53, 75, 74}, {{22, 406}, {98, 424}, {300, 440}}},
        {LeftBrowInner, {24, 32}, {12, 16}, {60, 33, 80, 73}, {{100, 440}}},
        {LeftBrowMiddle, {24, 32}, {12, 16}, {53, 33, 73, 73}, {{100, 440}}},
        {LeftBrowOuter, {24, 32}, {12, 16}, {48, 48, 68, 73}, {{100, 440}}},
        {LeftEyeInner, {24, 32}, {12, 16}, {60, 40, 80, 80}, {{100, 440}}},
        {LeftEyeOuter, {24, 32}, {12, 16}, {41, 40, 71, 80}, {{4, 440}, {13, 501}, {118, 533}}},
        {NoseBase, {25, 33}, {12, 22}, {70, 76, 90, 95}, {{5, 301}, {7, 304}, {14, 316}, {109, 495}}},
        {LeftMouthCorner, {17, 17}, {8, 6}, {48, 89, 77, 112}, {{5, 311}, {10, 337}, {40, 437}, {100, 438}}},
        {UpperLip, {25, 29}, {12, 14}, {66, 88, 96, 99}, {{5, 205}, {9, 179}, {19, 235}, {99, 379}}},
        {LowerLip, {17, 21}, {10, 4}, {60, 85, 90, 105}, {{6, 291}, {8, 346}, {10, 416}, {100, 408}}},
    };
}

PointModel::PointModel(Bytes table)
{
    ByteReader reader(table);
    for (PointDetector& detector : untrainedPointDetectors()) {
        for (PointStage& stage : detector.stages) {
            stage.features = reader.readVector<PointFeature>(stage.featureCount);
            for (const PointFeature& feature : stage.features)
                reader.require(isSound(feature, detector.patch));
        }
        detectors_[static_cast<int>(detector.point)] = detector;
    }
    if (!reader.require(reader.remaining() == 0))
        throw Error(QV_ERR_DATA);
    for (const auto& [left, right] : kMirrorPairs)
        detectors_[static_cast<int>(right)] = mirrored((*this)[left], right);
}

const PointModel& builtInPointModel()
{
    // Initialised once even when sessions race for it; if the constructor throws, the next call
    // tries again.
    static const PointModel model(pointsTable());
    return model;
}

} // namespace qv::face

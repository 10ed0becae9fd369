#include "face/src/point_finder.h"

#include "face/src/resample.h"

#include <algorithm>
#include <cstdlib>

namespace qv::face {
namespace {

// From a detected box to the one that the face frame is laid on, in 1/1024 of its size.
constexpr int kShiftDown = 129;
constexpr int kWidening = (1024 - 970) / 2;

constexpr int kTries = 3;
constexpr int kRelaxation = 819;  ///< of the thresholds from one try to the next, in 1/1024
constexpr int kSmallCluster = 10; ///< a cluster with more members ends the tries

int relaxed(int threshold, int times)
{
    for (int i = 0; i < times; ++i)
        threshold = threshold * kRelaxation / 1024;
    return threshold;
}

bool adjacent(Point a, Point b)
{
    return std::abs(a.x - b.x) <= 1 && std::abs(a.y - b.y) <= 1;
}

} // namespace

Similarity faceFrameToImage(const Box& box, int roll, Size image)
{
    // Down is the face's own down, so the box is adjusted before it is turned.
    const Point shift{0, box.height() * kShiftDown / 1024};
    const Point margin{box.width() * kWidening / 1024, box.height() * kWidening / 1024};
    const auto inImage = [&](Point corner) { return clampedTo(turned(corner + shift, box.centre(), roll), image); };
    return {kFrameCorner1, kFrameCorner2, inImage(Point{box.left, box.top} - margin),
            inImage(Point{box.right, box.bottom} + margin)};
}

std::array<FoundPoint, 2> PointFinder::findPair(const BrvBitmap& image, const Box& box, int roll, FacePoint first,
                                                FacePoint second)
{
    const Box area = enclosing(model_[first].searchArea(), model_[second].searchArea());
    const Point cropOrigin{area.left, area.top};
    const Similarity toImage = faceFrameToImage(box, roll, image.size());
    crop_.allocate(area.size());
    warpLuma(crop_, image, toImage.withOrigin(cropOrigin));
    patterns_.compute(crop_);

    std::array found{locate(model_[first], cropOrigin), locate(model_[second], cropOrigin)};
    // A point found near the edge of a turned crop may map outside the image, where no caller expects one.
    for (FoundPoint& point : found)
        point.position = clampedTo(toImage(point.position), image.size());
    return found;
}

FoundPoint PointFinder::locate(const PointDetector& detector, Point cropOrigin)
{
    Cluster cluster{};
    int tries = 0;
    while (tries < kTries && cluster.members <= kSmallCluster) {
        collectCandidates(detector, cropOrigin, tries++);
        cluster = largestCluster(detector);
    }
    int score = cluster.meanResponse;
    for (int retry = 1; retry < tries; ++retry)
        score -= score / 4;
    return {cluster.centre, score + cluster.members - kSmallCluster};
}

void PointFinder::collectCandidates(const PointDetector& detector, Point cropOrigin, int relaxations)
{
    candidates_.clear();
    for (int y = detector.range.top; y <= detector.range.bottom; ++y) {
        for (int x = detector.range.left; x <= detector.range.right; ++x) {
            const Point origin = Point{x, y} - detector.anchor - cropOrigin;
            int stagesLeft = static_cast<int>(detector.stages.size());
            int response = 0;
            for (const PointStage& stage : detector.stages) {
                response = patterns_.response(stage, origin);
                if (response <= relaxed(stage.threshold, relaxations))
                    break;
                --stagesLeft;
            }
            if (stagesLeft == 0)
                candidates_.push_back({{x, y}, response});
            // The earlier the rejection, the further away the point must be.
            x += stagesLeft;
        }
    }
}

PointFinder::Cluster PointFinder::largestCluster(const PointDetector& detector)
{
    if (candidates_.empty())
        return {detector.range.centre(), 0, 1};

    // Each cluster is gathered at the front of the candidates that remain, which keep their order.
    Cluster largest{};
    for (auto begin = candidates_.begin(), end = begin; begin != candidates_.end(); begin = end) {
        Point positions;
        int responses = 0;
        ++end;
        for (auto member = begin; member != end; ++member) {
            positions = positions + member->position;
            responses += member->response;
            for (auto other = end; other != candidates_.end(); ++other)
                if (adjacent(member->position, other->position))
                    std::rotate(end++, other, other + 1);
        }
        const auto members = static_cast<int>(end - begin);
        if (members > largest.members)
            largest = {{positions.x / members, positions.y / members}, responses / members, members};
    }
    return largest;
}

} // namespace qv::face

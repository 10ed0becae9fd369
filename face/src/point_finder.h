// Places facial points. The face is warped into the face frame, each point's detector accepts a cloud of positions
// there, and the middle of the largest connected cloud is mapped back into the image.
#pragma once

#include "face/src/block_patterns.h"

namespace qv::face {

struct FoundPoint {
    Point position; ///< inside the image
    int score = 0;
};

/// Maps the face frame onto a face in an image.
Similarity faceFrameToImage(const Box& box, int roll, Size image);

/// The working memory of one session; the model is constant.
class PointFinder {
public:
    explicit PointFinder(const PointModel& model = builtInPointModel()) : model_(model) {}

    std::array<FoundPoint, 2> findPair(const BrvBitmap& image, const Box& box, int roll, FacePoint first,
                                       FacePoint second);

private:
    struct Candidate {
        Point position;
        int response;
    };

    struct Cluster {
        Point centre;
        int meanResponse;
        int members;
    };

    FoundPoint locate(const PointDetector& detector, Point cropOrigin);
    void collectCandidates(const PointDetector& detector, Point cropOrigin, int relaxations);
    Cluster largestCluster(const PointDetector& detector);

    const PointModel& model_;
    BrvBitmap crop_;
    BlockPatterns patterns_;
    std::vector<Candidate> candidates_;
};

} // namespace qv::face

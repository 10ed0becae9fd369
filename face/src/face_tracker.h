// Follows faces from frame to frame. What the search finds is only a candidate until a closer look confirms it. From
// then on the face is followed by its template, and detected anew only when that no longer matches.
#pragma once

#include "face/src/classifier.h"
#include "face/src/face_template.h"
#include "face/src/kalman_filter.h"

namespace qv::face {

struct TrackedFace {
    Face face;
    bool confirmed = false;
    bool lost = false; ///< a match has failed since the last detection
    int id = 0;
    FaceTemplate likeness;
    Size likenessSize;    ///< of the box that the template was made from
    KalmanFilter centreX; ///< in 1/16 pixel, like the next two
    KalmanFilter centreY;
    KalmanFilter halfSide;
    int orderKey = 100000; ///< the squared distance from the frame's centre, once that has been measured

    void restartFilters();
};

/// What a detection hands to the session.
struct Report {
    Faces faces;
    std::array<int, kMaxFaces> trackIds{}; ///< only a preview frame writes them
};

class FaceTracker {
public:
    using List = BoundedList<TrackedFace, kMaxFaces>;

    explicit FaceTracker(FaceClassifier& classifier) : classifier_(classifier) {}

    const List& faces() const { return faces_; }

    void reset();

    /// Takes those of the faces that are not tracked yet.
    void addCandidates(const Faces& found, int maxFaces);

    /// Carries the faces over to frames of another size.
    void resize(Size from, Size to);

    /// Turns the faces about the centre of a frame of that size; each must then be confirmed again.
    void turn(Size frame, int degrees);

    /// Updates every face. Lost ones are detected anew only on frames that have spent no time on searching.
    void doPartialDetection(const BrvBitmap& grey, unsigned frameNumber, bool searched, int maxFaces);

    /// The confirmed faces, the most central first, with their boxes smoothed; the list is left in that order. Once
    /// for each frame.
    void report(Report& report);

private:
    bool confirm(TrackedFace& tracked, const BrvBitmap& grey);
    bool detectAround(TrackedFace& tracked, const BrvBitmap& grey, const Box& region);
    bool follow(TrackedFace& tracked, const BrvBitmap& grey, unsigned frameNumber);

    FaceClassifier& classifier_;
    List faces_;
    List kept_; ///< while the faces are being updated
    BrvBitmap searchArea_;
    int nextId_ = 1;
};

/// Where a face lies in a frame of that size after the scene has turned, and the size of that frame.
Face turnedWithScene(const Face& face, Size frame, int degrees);
Size turnedWithScene(Size frame, int degrees);

} // namespace qv::face

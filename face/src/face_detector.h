// One session's detector: it prepares the work image, runs the still search or the preview's search and tracker on
// it, and maps their faces back into the caller's image.
#pragma once

#include "face/src/budgeted_search.h"
#include "face/src/still_search.h"

#include <qv/face.h>

namespace qv::face {

class FaceDetector {
public:
    FaceDetector();
    FaceDetector(const FaceDetector&) = delete;
    FaceDetector& operator=(const FaceDetector&) = delete;

    const SearchLimits& limits() const { return limits_; }

    /// Values out of range leave the old ones in place.
    void configure(const qv_face_settings& settings);

    /// Back to the state before the first frame. The settings stay.
    void reset();

    // After a failure the report is the one from before.
    Status processFrame(const BrvBitmap& frame, int quarterTurns);
    Status findFaces(const BrvBitmap& image, int quarterTurns);

    const Report& report() const { return report_; }
    int score(const Face& face) const { return classifier_.score(face.cost); }

private:
    /// What the last preview frame was like.
    struct Preview {
        Size input;
        Size work;
        int quarterTurns = 0;
        unsigned frameNumber = 0;
        unsigned scheduleCursor = 0;
        bool searchNext = false;
        bool wasLastCall = false;
    };

    void selectAngles(int angleSets);
    int turnSincePreview(int quarterTurns) const;
    void adaptTracker(int quarterTurns);
    void searchAndTrack(int quarterTurns);
    Faces previewFacesInWorkImage(int quarterTurns) const;

    SearchLimits limits_;
    std::span<const int> previewSchedule_;
    std::span<const int> stillAngles_;

    BrvBitmap work_; ///< valid during a call only
    FaceClassifier classifier_;
    StillSearch stillSearch_{classifier_};
    FaceTracker tracker_{classifier_};
    BudgetedSearch search_{classifier_, tracker_};
    Preview preview_;
    Report report_;
};

} // namespace qv::face

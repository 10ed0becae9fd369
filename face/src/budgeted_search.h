// A preview frame is too large to search in the time of one frame. The search is therefore spread over many: each
// frame takes one roll and goes on, from the largest faces to the smallest, where that roll's last turn ended.
#pragma once

#include "face/src/face_tracker.h"

namespace qv::face {

struct SearchLimits {
    int minFaceSize = 33; ///< pixels of the work image
    int maxFaces = kMaxFaces;
    int budget = 11000; ///< scaled pixels for each frame
};

class BudgetedSearch {
public:
    BudgetedSearch(FaceClassifier& classifier, FaceTracker& tracker) : classifier_(classifier), tracker_(tracker) {}

    void restart() { cursors_ = {}; }

    /// Hands what it finds to the tracker. `roll` is in -180..179.
    void run(const BrvBitmap& grey, int roll, const SearchLimits& limits);

private:
    struct Cursor {
        int level = 0;
        Point progress;
    };

    static constexpr int kDegreesPerCursor = 22;

    FaceClassifier& classifier_;
    FaceTracker& tracker_;
    std::array<Cursor, 360 / kDegreesPerCursor + 1> cursors_{};
};

} // namespace qv::face

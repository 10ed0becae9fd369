// The search of a still image: the whole pyramid once for each roll, then one face kept of any that coincide.
#pragma once

#include "face/src/classifier.h"

namespace qv::face {

class StillSearch {
public:
    explicit StillSearch(FaceClassifier& classifier) : classifier_(classifier) {}

    /// Searches at each of `angles` plus `sceneRoll`.
    Faces search(const BrvBitmap& grey, std::span<const int> angles, int sceneRoll);

    /// Searches only the surroundings of faces that are already known.
    Faces refine(const BrvBitmap& grey, const Faces& known);

private:
    void searchSquare(const BrvBitmap& grey, Point centre, int side, int roll);
    Faces withoutDuplicates() const;

    FaceClassifier& classifier_;
    BrvBitmap upright_;
    BoundedList<Face, 100> found_;
};

} // namespace qv::face

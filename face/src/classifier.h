// The three ways of running the cascade over a grey image, each of which turns raw hits into faces.
#pragma once

#include "face/src/cascade.h"
#include "face/src/hit_groups.h"

namespace qv::face {

constexpr int kMaxFaces = 32;

struct Face {
    Box box;
    int roll = 0; ///< degrees
    int cost = 0;
};

using Faces = BoundedList<Face, kMaxFaces>;

class FaceClassifier {
public:
    explicit FaceClassifier(const Cascade& cascade = builtInCascade()) : scanner_(cascade) {}

    /// Forgets the faces and the hits, which rectangle and region scans otherwise add to.
    void clear();

    /// Finds the upright faces of every size. `roll` is the angle by which the image was turned to make them so.
    void scanImage(const BrvBitmap& image, int roll);

    /// Finds faces of one roll in a rectangle reduced by `scale` / 1024.
    void scanRectangle(const BrvBitmap& image, const Box& rectangle, int roll, int scale);

    /// Finds faces of one roll in a region scaled to `longerSide` pixels.
    void scanRegion(const BrvBitmap& image, const Box& region, int roll, int longerSide);

    const Faces& faces() const { return faces_; }

    /// A cost as a confidence: 50 at the threshold that the last scan used, at most 100.
    int score(int cost) const;

    void selectThresholds(int roll) { thresholds_ = roll % 90 == 0 ? &kUprightThresholds : &kDiagonalThresholds; }

private:
    void scanPart(const BrvBitmap& image, const Box& part, int roll, Size scaled, int scale, int minHits);
    void gatherHits(int unscaledWidth);

    WindowScanner scanner_;
    const Thresholds* thresholds_ = &kUprightThresholds;
    BrvBitmap scaled_;
    HitGroups groups_;
    Faces faces_;
};

} // namespace qv::face

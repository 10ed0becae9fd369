/*
 * Scales a grey image or a part of it, runs the window scanner over the result and turns groups of
 * overlapping hits into faces. The scans choose thresholds by roll, fill scaled_, and let
 * gatherHits() add boxes in unscaled pixels to groups_. Only groups with enough hits reach faces_.
 * scanImage() starts afresh, while the other scans leave clear() to their caller.
 */
#include "face/src/classifier.h"

#include "face/src/resample.h"

namespace qv::face {
namespace {

/// The shorter side of each level of the pyramid.
constexpr std::array kPyramidSides{24, 32, 44, 59, 79, 107, 144, 194, 261, 352, 475, 640};

constexpr int kMinHitsOfFace = 4;

/// A rectangle scan sees one size only, and what it finds is confirmed afterwards.
constexpr int kMinHitsOfCandidate = 2;

Size uprightExtent(const Box& part, int roll)
{
    return roll == 90 || roll == -90 ? part.size().transposed() : part.size();
}

} // namespace

void FaceClassifier::clear()
{
    groups_.clear();
    faces_.clear();
}

void FaceClassifier::scanImage(const BrvBitmap& image, int roll)
{
    clear();
    selectThresholds(roll);
    const Size size = image.size();
    for (const int side : kPyramidSides) {
        if (side > size.shorter())
            break;
        // The aspect ratio in 1/32768. For 640 x 480 it is 43690, and side 24 gives a level of 31
        // x 24, rounded down.
        const std::int64_t aspectQ15 = (std::int64_t{size.longer()} << 15) / size.shorter();
        const Size landscape{static_cast<int>(side * aspectQ15 >> 15), side};
        scaled_.allocate(size.width < size.height ? landscape.transposed() : landscape);
        resizeGrey(scaled_, image);
        gatherHits(size.width);
    }
    // Filtered only after the last level, so that hits from all sizes count towards a group.
    for (const HitGroup& group : groups_)
        if (group.alive && group.hits >= kMinHitsOfFace)
            faces_.add({group.box, roll, group.bestCost});
}

void FaceClassifier::scanRectangle(const BrvBitmap& image, const Box& rectangle, int roll, int scale)
{
    const Size extent = uprightExtent(rectangle, roll);
    const Size scaled{extent.width * scale / kUnitScale, extent.height * scale / kUnitScale};
    if (scaled.shorter() >= kWindowSide && scale <= kUnitScale)
        scanPart(image, rectangle, roll, scaled, scale, kMinHitsOfCandidate);
}

void FaceClassifier::scanRegion(const BrvBitmap& image, const Box& region, int roll, int longerSide)
{
    if (region.empty())
        return;
    const Size extent = uprightExtent(region, roll);
    // A region of 200 x 100 with a longer side of 60 becomes 60 x 30. Unlike a rectangle scan,
    // this may also enlarge.
    const Size scaled{longerSide * extent.width / extent.longer(), longerSide * extent.height / extent.longer()};
    if (scaled.shorter() >= kWindowSide)
        scanPart(image, region, roll, scaled, std::max(1, scaled.width * kUnitScale / extent.width), kMinHitsOfFace);
}

void FaceClassifier::scanPart(const BrvBitmap& image, const Box& part, int roll, Size scaled, int scale, int minHits)
{
    const Size extent = uprightExtent(part, roll);
    selectThresholds(roll);
    scaled_.allocate(scaled);
    extractUpright(scaled_, image, part.centre(), roll, scale);
    gatherHits(extent.width);
    // Groups are in the upright coordinates of the part, so each box is mapped back around the
    // part's centre.
    for (const HitGroup& group : groups_)
        if (group.alive && group.hits >= minHits)
            faces_.add({boxInSource(group.box, extent, part.centre(), roll), roll, group.bestCost});
}

void FaceClassifier::gatherHits(int unscaledWidth)
{
    // Both axes use the factor of the widths. From 320 back to 640 it is 2, so the window is 46
    // wide and a hit at 10 moves to 20.
    const std::int64_t magnificationQ15 = (std::int64_t{unscaledWidth} << 15) / scaled_.width();
    const auto unscaled = [&](int length) { return static_cast<int>(length * magnificationQ15 >> 15); };
    const Box window{0, 0, unscaled(kWindowSide), unscaled(kWindowSide)};

    scanner_.load(scaled_);
    for (int y = 0; y < scanner_.rowCount(); ++y)
        for (const WindowScanner::Hit& hit : scanner_.scanRow(y, *thresholds_))
            groups_.add(window.moved({unscaled(hit.x), unscaled(y)}), hit.cost, thresholds_->back() - hit.cost);
}

int FaceClassifier::score(int cost) const
{
    const int limit = (*thresholds_)[3];
    // With the upright thresholds this is (12451 - 7185) / 3 = 1755. A cost of 11573 is 878 below
    // the limit and scores 75; from 10696 down the score is 100.
    const int marginOfCertainty = (limit - (*thresholds_)[2]) / 3;
    return std::min(100, 50 + 50 * (limit - cost) / marginOfCertainty);
}

} // namespace qv::face

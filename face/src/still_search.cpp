/*
 * Scans a still grey image and gathers every hit in found_, from which coinciding faces are
 * dropped at the end. Roll 0 scans the image itself in a search; other rolls, and each known face
 * in a refinement, go through a turned square extract whose hits are mapped back to image
 * coordinates.
 */
#include "face/src/still_search.h"

#include "face/src/resample.h"

namespace qv::face {
namespace {

/// The square that is searched around a known face, against the face's width.
constexpr int kRefinedSidePercent = 140;

} // namespace

Faces StillSearch::search(const BrvBitmap& grey, std::span<const int> angles, int sceneRoll)
{
    found_.clear();
    for (const int angle : angles) {
        // The sum may pass +-180, beyond the turn tables; 180 itself stays as it is.
        const int sum = angle + sceneRoll;
        const int roll = sum == 180 ? sum : normalisedAngle(sum);
        if (roll != 0) {
            // The longer side makes a 640 by 480 image a 640 by 640 extract.
            searchSquare(grey, grey.size().centre(), grey.size().longer(), roll);
            continue;
        }
        classifier_.scanImage(grey, 0);
        for (const Face& face : classifier_.faces())
            found_.add(face);
    }
    return withoutDuplicates();
}

Faces StillSearch::refine(const BrvBitmap& grey, const Faces& known)
{
    found_.clear();
    for (const Face& face : known)
        searchSquare(grey, face.box.centre(), face.box.width() * kRefinedSidePercent / 100, face.roll);
    return withoutDuplicates();
}

void StillSearch::searchSquare(const BrvBitmap& grey, Point centre, int side, int roll)
{
    upright_.allocate({side, side});
    extractUpright(upright_, grey, centre, roll);
    classifier_.scanImage(upright_, roll);
    for (const Face& face : classifier_.faces())
        found_.add({boxInSource(face.box, upright_.size(), centre, roll), roll, face.cost});
}

Faces StillSearch::withoutDuplicates() const
{
    Faces kept;
    for (const Face& face : found_) {
        const auto coincides = [&](const Face& earlier) { return overlapExceeds(earlier.box, face.box, 2); };
        // Compares with earlier entries only, dropped ones included, so the first of a coinciding
        // pair stays whatever the two costs are.
        if (std::none_of(found_.begin(), &face, coincides))
            kept.add(face);
    }
    return kept;
}

} // namespace qv::face

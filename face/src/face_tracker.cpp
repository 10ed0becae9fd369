#include "face/src/face_tracker.h"

#include "face/src/log.h"
#include "face/src/resample.h"

#include <limits>

namespace qv::face {
namespace {

/// The region around a face is scaled to each of these sides in turn.
constexpr int kRegionSides[] = {26, 34, 42, 48, 56};
constexpr int kMinConfirmMargin = 11;
constexpr int kMinFollowedSide = 16;
constexpr unsigned kFramesBetweenOrderings = 32;

/// Sharing more than a fifth of either box makes two faces one.
bool overlapsConfirmed(const Box& box, const TrackedFace* begin, const TrackedFace* end)
{
    return std::any_of(begin, end, [&](const TrackedFace& other) {
        return other.confirmed && overlapExceeds(box, other.face.box, 5);
    });
}

bool overlapsConfirmed(const Box& box, const FaceTracker::List& faces)
{
    return overlapsConfirmed(box, faces.begin(), faces.end());
}

Box clippedTo(const Box& box, const BrvBitmap& image)
{
    return intersection(box, {0, 0, image.width(), image.height()});
}

int squaredDistance(Point a, Point b)
{
    const Point offset = a - b;
    return offset.x * offset.x + offset.y * offset.y;
}

Box smoothedBox(TrackedFace& tracked)
{
    const Box& box = tracked.face.box;
    const int measuredHalfSide = box.width() * 8;
    const int noise = std::max(8, measuredHalfSide * measuredHalfSide >> 7);
    const int x = tracked.centreX.update((box.left + box.right) * 8, 1, {noise >> 3, noise >> 3, noise});
    const int y = tracked.centreY.update((box.top + box.bottom) * 8, 1, {noise >> 3, noise >> 3, noise});
    const int halfSide = tracked.halfSide.update(measuredHalfSide, 0, {noise >> 2, 0, noise});
    return Box{0, 0, halfSide >> 3, halfSide >> 3}.moved({(x - halfSide) >> 4, (y - halfSide) >> 4});
}

} // namespace

void TrackedFace::restartFilters()
{
    centreX = KalmanFilter((face.box.left + face.box.right) * 8);
    centreY = KalmanFilter((face.box.top + face.box.bottom) * 8);
    halfSide = KalmanFilter(face.box.width() * 8);
}

Size turnedWithScene(Size frame, int degrees)
{
    return degrees % 180 == 0 ? frame : frame.transposed();
}

Face turnedWithScene(const Face& face, Size frame, int degrees)
{
    const Point shift = turnedWithScene(frame, degrees).centre() - frame.centre();
    return {turnedSquare(face.box, frame.centre(), degrees).moved(shift), normalisedAngle(face.roll - degrees),
            face.cost};
}

void FaceTracker::reset()
{
    faces_.clear();
    nextId_ = 1;
}

void FaceTracker::addCandidates(const Faces& found, int maxFaces)
{
    for (const Face& face : found)
        if (faces_.size() < maxFaces && !overlapsConfirmed(face.box, faces_))
            faces_.add({.face = face});
}

void FaceTracker::resize(Size from, Size to)
{
    for (TrackedFace& tracked : faces_) {
        tracked.face.box = rescaled(tracked.face.box, from, to);
        tracked.face.roll = rescaledRoll(tracked.face.roll, from, to);
        // The template's size and the filters' speeds are in pixels of the old size.
        tracked.likenessSize = tracked.face.box.size();
        tracked.restartFilters();
    }
}

void FaceTracker::turn(Size frame, int degrees)
{
    for (TrackedFace& tracked : faces_) {
        tracked.face = turnedWithScene(tracked.face, frame, degrees);
        tracked.confirmed = false;
    }
}

void FaceTracker::doPartialDetection(const BrvBitmap& grey, unsigned frameNumber, bool searched, int maxFaces)
{
    // The faces change only once all have been dealt with, so running out of memory leaves them as they were.
    kept_.clear();
    for (int index = 0; index < std::min(faces_.size(), maxFaces); ++index) {
        TrackedFace tracked = faces_[index];
        const Box box = tracked.face.box;
        bool keep = false;
        if (!tracked.confirmed)
            keep = !overlapsConfirmed(box, kept_) && !overlapsConfirmed(box, &faces_[index], faces_.end()) &&
                   confirm(tracked, grey);
        else if (tracked.lost && !searched)
            keep = detectAround(tracked, grey, clippedTo(box.widened(box.width() / 2), grey));
        else
            keep = follow(tracked, grey, frameNumber);
        if (keep)
            kept_.add(tracked);
    }

    faces_.clear();
    for (TrackedFace& tracked : kept_) {
        if (frameNumber % kFramesBetweenOrderings == 0)
            tracked.orderKey = squaredDistance(tracked.face.box.centre(), grey.size().centre());
        faces_.add(tracked);
    }
}

bool FaceTracker::confirm(TrackedFace& tracked, const BrvBitmap& grey)
{
    const Box& box = tracked.face.box;
    if (!detectAround(tracked, grey, box.widened(std::max(kMinConfirmMargin, box.width() / 2))))
        return false;
    tracked.confirmed = true;
    tracked.id = nextId_;
    nextId_ = nextId_ % std::numeric_limits<int>::max() + 1;
    tracked.restartFilters();
    return true;
}

bool FaceTracker::detectAround(TrackedFace& tracked, const BrvBitmap& grey, const Box& region)
{
    classifier_.clear();
    for (const int side : kRegionSides)
        classifier_.scanRegion(grey, region, tracked.face.roll, side);
    if (classifier_.faces().empty())
        return false;

    // Clipped before the overlap test, so that the test sees the box that is kept; the two differ only at the edges.
    Face found = classifier_.faces().back();
    found.box = clippedTo(found.box, grey);
    if (found.box.empty() || overlapsConfirmed(found.box, kept_))
        return false;
    tracked.face = found;
    tracked.likeness = FaceTemplate(grey, found.box);
    tracked.likenessSize = found.box.size();
    tracked.lost = false;
    return true;
}

bool FaceTracker::follow(TrackedFace& tracked, const BrvBitmap& grey, unsigned frameNumber)
{
    constexpr int kSide = FaceTemplate::kSide;
    Box& box = tracked.face.box;
    if (box.empty())
        return false;

    // The search starts where half of the recent speed would have taken the face.
    const Point drift{tracked.centreX.velocity() >> 5, tracked.centreY.velocity() >> 5};
    const Box area = box.widened(box.width()).moved(drift);
    searchArea_.allocate(
        {area.width() * kSide / tracked.likenessSize.width, area.height() * kSide / tracked.likenessSize.height});
    resampleRegion(searchArea_, grey, area);

    const FaceTemplate::Match match = tracked.likeness.findIn(searchArea_);
    if (match.cost >= tracked.likeness.threshold()) {
        QV_FACE_LOG(Tracker, "frm%d BM dist over thr_tight -> PD, %d, thr %d\n", static_cast<int>(frameNumber),
                    match.cost, tracked.likeness.threshold());
        tracked.lost = true;
        return true;
    }
    const Point shift{box.width() * match.shift.x >> 4, box.height() * match.shift.y >> 4};
    box = clampedTo(box.moved(shift + drift), grey.size());
    return box.size().shorter() >= kMinFollowedSide && !overlapsConfirmed(box, kept_);
}

void FaceTracker::report(Report& report)
{
    // The list itself is put in order, so that the next frame deals with the most central faces first.
    const auto moreCentral = [](const TrackedFace& a, const TrackedFace& b) { return a.orderKey < b.orderKey; };
    report.faces.clear();
    for (TrackedFace* next = faces_.begin(); next != faces_.end(); ++next) {
        std::iter_swap(next, std::min_element(next, faces_.end(), moreCentral));
        if (!next->confirmed)
            continue;
        report.trackIds[report.faces.size()] = next->id;
        report.faces.add({smoothedBox(*next), next->face.roll, next->face.cost});
    }
}

} // namespace qv::face

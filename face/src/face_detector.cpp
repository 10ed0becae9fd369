/*
 * Runs preview frames and still images through a reduced grey work image and reports faces in the
 * caller's pixels. A preview frame first fits the tracker to the current turn and size, then may
 * search one angle, and then updates the tracked faces. A still image starts from the preview's
 * faces if the last successful call was a preview frame that reported some, and otherwise searches
 * all its angles. preview_ and report_ carry this state from call to call, so a failed call
 * returns before changing either.
 */
#include "face/src/face_detector.h"

#include "face/src/bitmap_convert.h"

namespace qv::face {
namespace {

// The upper byte is 0, which selects the default preview schedule, and the lower byte 5 gives
// stills 0, 90 and -90.
constexpr int kInitialAngleSets = 5;

// A variable template gives each list static storage, so the spans returned below stay valid.
template <int... Degrees>
constexpr std::array kAngles{Degrees...};

// Each search takes one entry, so a repeated angle gets more turns: 0x07 looks at 0 in two of its
// six.
std::span<const int> previewSchedule(int code)
{
    switch (code) {
    case 0x01:
        return kAngles<0>;
    case 0x03:
        return kAngles<0, -45, 0, 45>;
    case 0x05:
        return kAngles<0, -90, 0, 90>;
    case 0x07:
        return kAngles<0, 90, -90, 0, 45, -45>;
    case 0x0F:
        return kAngles<0, 90, -45, 135, 0, 45, -90, -135>;
    case 0x1F:
        return kAngles<0, 90, -45, 135, 180, 45, -90, -135, 180>;
    default:
        return kAngles<0, 90, 0, -90, 0, 45, 0, -45, 0, 90, 0, -90>;
    }
}

std::span<const int> stillAngles(int code)
{
    switch (code) {
    case 1:
        return kAngles<0>;
    case 5:
        return kAngles<0, 90, -90>;
    case 7:
        return kAngles<0, 45, -45, 90, -90>;
    case 31:
        return kAngles<0, 45, -45, 90, -90, -135, 135, 180>;
    default:
        return kAngles<0, 45, -45>;
    }
}

} // namespace

FaceDetector::FaceDetector()
{
    selectAngles(kInitialAngleSets);
}

void FaceDetector::selectAngles(int angleSets)
{
    // The second byte selects the preview's angles and the lowest byte the still ones: 0x0705
    // means code 7 for previews and 5 for stills.
    previewSchedule_ = previewSchedule(angleSets >> 8 & 0xFF);
    stillAngles_ = stillAngles(angleSets & 0xFF);
}

void FaceDetector::configure(const qv_face_settings& settings)
{
    if (settings.min_face_size >= kWindowSide)
        limits_.minFaceSize = settings.min_face_size;
    if (settings.max_faces <= kMaxFaces)
        limits_.maxFaces = settings.max_faces;
    limits_.budget = settings.search_budget;
    selectAngles(settings.angle_sets);
    if (settings.model_select == 1 || settings.model_select == 2)
        classifier_.selectThresholds(0);
}

void FaceDetector::reset()
{
    report_.faces.clear();
    tracker_.reset();
    search_.restart();
    preview_ = {};
}

int FaceDetector::turnSincePreview(int quarterTurns) const
{
    return normalisedAngle(degreesOf(preview_.quarterTurns) - degreesOf(quarterTurns));
}

Status FaceDetector::processFrame(const BrvBitmap& frame, int quarterTurns)
{
    if (const Status status = prepareWorkImage(work_, frame); status != Status::Ok)
        return status;
    adaptTracker(quarterTurns);
    searchAndTrack(quarterTurns);

    tracker_.report(report_);
    // Scaled, then clamped: clamped to the caller's size while still in the smaller work image, a box would leave the
    // frame once scaled up.
    for (Face& face : report_.faces) {
        face.box = clampedTo(rescaled(face.box, work_.size(), frame.size()), frame.size());
        face.roll = rescaledRoll(face.roll, work_.size(), frame.size());
    }
    preview_.input = frame.size();
    preview_.wasLastCall = true;
    ++preview_.frameNumber;
    return Status::Ok;
}

void FaceDetector::adaptTracker(int quarterTurns)
{
    // Turn before the size check: a quarter turn swaps the work size, which the turned faces then match. Checked
    // first, the swapped size would look like a new one, squeeze every box by the aspect ratio, and look new again on
    // the next frame.
    if (const int degrees = turnSincePreview(quarterTurns); degrees != 0) {
        tracker_.turn(preview_.work, degrees);
        preview_.work = turnedWithScene(preview_.work, degrees);
        preview_.quarterTurns = quarterTurns;
        // The cursors hold positions in the old work image, which mean nothing in the turned one.
        search_.restart();
    }
    if (work_.size() != preview_.work) {
        tracker_.resize(preview_.work, work_.size());
        preview_.work = work_.size();
        search_.restart();
    }
}

void FaceDetector::searchAndTrack(int quarterTurns)
{
    // Every frame searches while there is no face, every other one while there are some, and none once there are
    // enough.
    const int tracked = tracker_.faces().size();
    // With one face and a limit of three, searches fall on every other frame. At the limit
    // searchNext stays set, so the first frame after a face is lost searches at once.
    const bool searching = tracked == 0 || (tracked < limits_.maxFaces && preview_.searchNext);
    if (searching) {
        // The remainder is needed because configure() can switch to a shorter schedule without
        // resetting the cursor. Frames that do not search leave the cursor alone, so no angle is
        // skipped.
        const std::size_t turn = preview_.scheduleCursor % previewSchedule_.size();
        preview_.scheduleCursor = static_cast<unsigned>(turn + 1);
        search_.run(work_, normalisedAngle(previewSchedule_[turn] + degreesOf(quarterTurns)), limits_);
    }
    tracker_.doPartialDetection(work_, preview_.frameNumber, searching, limits_.maxFaces);
    preview_.searchNext = !searching;
}

Status FaceDetector::findFaces(const BrvBitmap& image, int quarterTurns)
{
    if (const Status status = prepareWorkImage(work_, image); status != Status::Ok)
        return status;
    // The preview's faces are copied out of the report before the result replaces them. The
    // tracker and the preview's sizes stay untouched, so the next frame can go on tracking.
    report_.faces = preview_.wasLastCall && !report_.faces.empty()
                        ? stillSearch_.refine(work_, previewFacesInWorkImage(quarterTurns))
                        : stillSearch_.search(work_, stillAngles_, degreesOf(quarterTurns));
    report_.faces.truncate(limits_.maxFaces);
    for (Face& face : report_.faces)
        face.box = clampedTo(rescaled(face.box, work_.size(), image.size()), image.size());
    // A second still in a row therefore gets a full search, since the report no longer holds
    // preview faces.
    preview_.wasLastCall = false;
    return Status::Ok;
}

// Reported boxes are in pixels of the preview's input, so they are turned within that size first
// and scaled from the turned size afterwards. After a quarter turn, a 640 x 480 preview counts as
// 480 x 640, and a work image of 750 x 1000 enlarges its boxes by 750 / 480 = 1.5625.
Faces FaceDetector::previewFacesInWorkImage(int quarterTurns) const
{
    const int degrees = turnSincePreview(quarterTurns);
    Faces faces = report_.faces;
    for (Face& face : faces) {
        if (degrees != 0)
            face = turnedWithScene(face, preview_.input, degrees);
        face.box = clampedTo(rescaled(face.box, turnedWithScene(preview_.input, degrees), work_.size()), work_.size());
    }
    return faces;
}

} // namespace qv::face

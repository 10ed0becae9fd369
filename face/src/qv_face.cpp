// The exported functions that find faces and their points.
#include <qv/face.h>

#include "common/status.h"
#include "face/src/face_detector.h"
#include "face/src/frame_bitmap.h"
#include "face/src/log.h"
#include "face/src/point_finder.h"
#include "face/src/profiler.h"

#include <memory>

struct qv_face_detector : qv::face::FaceDetector {};
struct qv_face_point_finder : qv::face::PointFinder {};

using namespace qv::face;

namespace {

static_assert(kMaxFaces == QV_FACE_MAX_FACES);

/// Both eyes must score this much to count as reliable.
constexpr int kReliableEyeScore = 470;

/// Runs a step of the engine, which throws only when memory is short.
template <typename Step>
int attempt(Step&& step)
{
    return static_cast<int>(qv::guardedOr(Status::NoMemory, step));
}

// Record i describes face i of the report, an order that placeMouth relies on. Eye and mouth
// positions are not touched here: eyes_done = 0 marks the eyes as stale until qv_face_eye_detect
// places them again. Records from count on keep their earlier content.
void publishFaces(qv_face_session& session)
{
    const Report& report = session.detector->report();
    session.count = report.faces.size();
    for (int index = 0; index < session.count; ++index) {
        const Face& face = report.faces[index];
        qv_face_record& record = session.records[index];
        record.left = face.box.left;
        record.top = face.box.top;
        record.right = face.box.right;
        record.bottom = face.box.bottom;
        record.roll = face.roll;
        record.reserved = 0;
        record.track_id = report.trackIds[index];
        record.score = session.detector->score(face);
        record.eyes_done = 0;
    }
}

void clearPoints(qv_face_record& record)
{
    record.mouth_x = record.mouth_y = 0;
    record.eye1_x = record.eye1_y = record.blink1 = 0;
    record.eye2_x = record.eye2_y = record.blink2 = 0;
    record.eyes_done = 0;
}

// A failed allocation throws before the assignment, so point_finder stays null and the next call
// for points tries again.
int createPointFinder(qv_face_session& session)
{
    return attempt([&] {
        session.point_finder = new qv_face_point_finder;
        return Status::Ok;
    });
}

/// The caller may have written the box, like the count.
Box boxOf(const qv_face_record& record)
{
    // Limits the box's width and height to three times kMaxFrameSide, and with them the products
    // that faceFrameToImage forms. A box may still hang over the frame by up to one such side.
    const auto tamed = [](int edge) { return std::clamp(edge, -kMaxFrameSide, 2 * kMaxFrameSide); };
    return {tamed(record.left), tamed(record.top), tamed(record.right), tamed(record.bottom)};
}

// Works from the record, so a box or roll changed by the caller is used, whereas placeMouth reads
// the detector's report. eyes_done is set whatever the scores, and while it stays set later calls
// pass over this face.
Status placeEyes(qv_face_session& session, const BrvBitmap& image, int index)
{
    qv_face_record& record = session.records[index];
    const auto [left, right] =
        session.point_finder->findPair(image, boxOf(record), record.roll, FacePoint::LeftEye, FacePoint::RightEye);
    record.eye1_x = left.position.x;
    record.eye1_y = left.position.y;
    record.eye2_x = right.position.x;
    record.eye2_y = right.position.y;
    record.eyes_done = 1;
    // The weaker eye decides: scores of 600 and 465 are not reliable.
    session.eyes_reliable[index] = std::min(left.score, right.score) >= kReliableEyeScore;
    return Status::Ok;
}

Status placeMouth(qv_face_session& session, const BrvBitmap& image, int index)
{
    const Face& face = session.detector->report().faces[index];
    const auto [left, right] = session.point_finder->findPair(image, face.box, face.roll, FacePoint::LeftMouthCorner,
                                                              FacePoint::RightMouthCorner);
    // Both corners lie inside the image, so the sums are not negative and halves round down: 100
    // and 131 give 115.
    session.records[index].mouth_x = (left.position.x + right.position.x) / 2;
    session.records[index].mouth_y = (left.position.y + right.position.y) / 2;
    return Status::Ok;
}

} // namespace

qv_face_versions* qv_face_get_versions(qv_face_versions* versions)
{
    if (versions)
        *versions = {{2, 5, 1, 1, 1, 1, 1, 1}};
    return versions;
}

qv_face_session* qv_face_init(void*)
{
    // Value initialisation leaves point_finder null, which tells the eye and mouth functions to
    // create it on first use.
    std::unique_ptr<qv_face_session> session(new (std::nothrow) qv_face_session{});
    if (!session)
        return nullptr;
    std::unique_ptr<qv_face_record[]> records(new (std::nothrow) qv_face_record[kMaxFaces]{});
    if (!records) {
        QV_FACE_LOG(Error, "no mem for handle");
        return nullptr;
    }
    session->detector = qv::guardedOr(nullptr, [] { return new qv_face_detector; });
    if (!session->detector) {
        QV_FACE_LOG(Error, " FD create failed(%d)", QV_FACE_ERR_NO_MEMORY);
        return nullptr;
    }
    // No step after this returns early. Until here the unique_ptrs free the records and the
    // session on failure; from here the session holds plain pointers that qv_face_uninit deletes.
    session->records = records.release();

    // Takes the engine's own limits, so that qv_face_get_parameters has values to report before
    // any settings are given.
    const SearchLimits& limits = session->detector->limits();
    session->settings = {.max_faces = limits.maxFaces,
                         .min_face_size = limits.minFaceSize,
                         .angle_sets = QV_FACE_DEFAULT_ANGLES,
                         .search_budget = limits.budget};
    QV_FACE_LOG(Note, "MCP : %d", limits.budget);
    // Empties the totals of the whole process, those of other open sessions included.
    clearProfile();
    return session.release();
}

int32_t qv_face_uninit(qv_face_session* session)
{
    if (session) {
        delete[] session->records;
        delete session->detector;
        delete session->point_finder;
        delete session;
        prof_print();
    }
    return QV_FACE_OK;
}

void qv_face_reinit(qv_face_session* session)
{
    qv_face_clear_result(session);
}

// Drops the faces and resets the detector, but keeps the session's settings and its point finder.
void qv_face_clear_result(qv_face_session* session)
{
    if (!session)
        return;
    std::fill_n(session->records, kMaxFaces, qv_face_record{});
    session->count = 0;
    session->detector->reset();
}

int32_t qv_face_set_parameters(qv_face_session* session, const qv_face_settings* settings)
{
    if (!session || !settings)
        return QV_FACE_ERR_ARGUMENT;
    session->settings = *settings;
    session->detector->configure(*settings);
    QV_FACE_LOG(Note, "sd created(%d)", QV_FACE_ERR_UNAVAILABLE);
    QV_FACE_LOG(Error, "err creating sd handle");
    return QV_FACE_ERR_FAILED;
}

int32_t qv_face_get_parameters(qv_face_session* session, qv_face_settings* settings)
{
    if (!session || !settings)
        return QV_FACE_ERR_ARGUMENT;
    *settings = session->settings;
    return QV_FACE_OK;
}

void qv_face_set_debug_level(qv_face_session* session, int32_t level)
{
    if (!session)
        return;
    session->debug_level = level;
    // The threshold is shared, so this changes the logging of all sessions.
    setLogThreshold(level);
}

// Returns how many detections the profile holds for the process, this one included, or 0 on
// failure; the number of faces is in session->count. On failure the records and count of the
// previous frame remain, and the measurement, never ended, is not counted.
int32_t qv_face_detect(qv_face_session* session, const qv_frame_descr* frame)
{
    if (!session)
        return 0;
    prof_print_timestamp("FD_IN", 0);
    const Measurement measurement(ProfileSlot::Detect, __func__);
    BrvBitmap bitmap;
    if (const int error = convert_image(bitmap, frame)) {
        QV_FACE_LOG(Error, "image converting err(%d)", error);
        return 0;
    }
    if (const int error =
            attempt([&] { return session->detector->processFrame(bitmap, quarterTurnsOf(frame->rotation)); })) {
        QV_FACE_LOG(Error, " ProcessFrame err(%d)", error);
        return 0;
    }
    publishFaces(*session);
    if (session->count > 0)
        prof_print_timestamp("FD_OUT", session->count);
    return measurement.end();
}

void qv_face_detect_in_image(qv_face_session* session, const qv_frame_descr* image)
{
    if (!session)
        return;
    const Measurement measurement(ProfileSlot::DetectInImage, __func__);
    BrvBitmap bitmap;
    if (const int error = convert_image(bitmap, image)) {
        QV_FACE_LOG(Error, "image converting err(%d)", error);
        return;
    }
    if (const int error =
            attempt([&] { return session->detector->findFaces(bitmap, quarterTurnsOf(image->rotation)); })) {
        QV_FACE_LOG(Error, "Findfaces err(%d)", error);
        return;
    }
    publishFaces(*session);
    // publishFaces leaves positions alone, so points of an earlier image are wiped here, in all
    // records and not just the first count.
    std::for_each_n(session->records, kMaxFaces, clearPoints);
    measurement.end();
}

void qv_face_eye_detect(qv_face_session* session, const qv_frame_descr* image)
{
    if (!session)
        return;
    const Measurement measurement(ProfileSlot::EyeDetect, __func__);
    BrvBitmap bitmap;
    if (const int error = convert_image(bitmap, image)) {
        QV_FACE_LOG(Error, "image converting err(%d)\n", error);
        return;
    }
    if (!session->point_finder) {
        const int error = createPointFinder(*session);
        QV_FACE_LOG(Note, "FFD created(%d)", error);
        if (error) {
            QV_FACE_LOG(Error, "FFD create failed in qv_face_eye_detect(%d)", error);
            return;
        }
    }
    // The caller may have written count: the cap keeps the index inside the records, and a
    // negative count runs no step.
    for (int index = 0; index < std::min(session->count, kMaxFaces); ++index) {
        if (session->records[index].eyes_done)
            continue;
        // A failure is logged and the next face still gets its turn; eyes_done stays 0, so a later
        // call tries this face again.
        if (const int error = attempt([&] { return placeEyes(*session, bitmap, index); }))
            QV_FACE_LOG(Error, "err on finding(%d)", error);
    }
    measurement.end();
}

void qv_face_mouth_detect(qv_face_session* session, const qv_frame_descr* image)
{
    if (!session)
        return;
    if (const int error = session->point_finder ? 0 : createPointFinder(*session)) {
        QV_FACE_LOG(Error, "FFD create failed in qv_face_mouth_detect(%d)", error);
        return;
    }
    BrvBitmap bitmap;
    if (const int error = convert_image(bitmap, image)) {
        QV_FACE_LOG(Error, "image converting err(%d)", error);
        return;
    }
    // placeMouth reads the report, so its size caps the loop: a count of 5 with 2 reported faces
    // places 2 mouths. No flag marks a mouth as done, so each call places them afresh.
    for (int index = 0; index < std::min(session->count, session->detector->report().faces.size()); ++index)
        if (const int error = attempt([&] { return placeMouth(*session, bitmap, index); }))
            QV_FACE_LOG(Error, "err on finding(%d)", error);
}

// The exported functions of smile, blink and recognition. The library has none of those engines, so each call says so.
#include <qv/face.h>

#include "face/src/frame_bitmap.h"
#include "face/src/log.h"

namespace {

/// Returns `result`, as creating the recogniser always fails.
int32_t createRecognizer(const qv_face_session* session, int32_t result = QV_FACE_ERR_FAILED)
{
    if (!session)
        return QV_FACE_ERR_ARGUMENT;
    QV_FACE_LOG(Note, "FR created(%d)", QV_FACE_ERR_UNAVAILABLE);
    return result;
}

} // namespace

void qv_face_set_acceleration(qv_face_session* session, int32_t)
{
    QV_FACE_LOG(Error, "Acceleration is not supported in ARM/Windows version.");
    if (session)
        session->acceleration = 0;
}

void qv_face_smile_detect(qv_face_session* session, const qv_frame_descr*)
{
    if (session)
        QV_FACE_LOG(Error, "[Critical] SD create failed in qv_face_smile_detect (%d)", QV_FACE_ERR_UNAVAILABLE);
}

void qv_face_blink_detect(qv_face_session* session, const qv_frame_descr*)
{
    if (session)
        QV_FACE_LOG(Error, "[Critical] BD create failed in qv_face_blink_detect (%d)", QV_FACE_ERR_UNAVAILABLE);
}

void qv_face_recognize(qv_face_session* session, const qv_frame_descr*)
{
    createRecognizer(session);
}

void qv_face_recognize_in_image(qv_face_session* session, const qv_frame_descr*)
{
    createRecognizer(session);
}

int32_t qv_face_recognize_single_in_image(qv_face_session* session, const qv_frame_descr* image, int32_t face_index,
                                          qv_face_registration*)
{
    if (!session)
        return QV_FACE_ERR_NO_SESSION;
    if (face_index < 0 || face_index >= session->count || face_index >= QV_FACE_MAX_FACES)
        return QV_FACE_ERR_UNSUPPORTED;
    qv_face_eye_detect(session, image);
    qv::face::BrvBitmap bitmap;
    if (qv::face::convert_image(bitmap, image) != QV_FACE_OK)
        return QV_FACE_ERR_ARGUMENT;
    return createRecognizer(session);
}

int32_t qv_face_register_face_feature(qv_face_session* session, const qv_face_registration*)
{
    return createRecognizer(session);
}

int32_t qv_face_register_feature(qv_face_session* session, const void* feature, int32_t person_id, int32_t feature_id,
                                 int32_t time_stamp, int32_t condition, int32_t reserved_a, int32_t reserved_b)
{
    constexpr int32_t kFeatureBytes = 39936;
    const qv_face_registration registration{
        feature_id, kFeatureBytes, person_id, time_stamp, condition, {reserved_a, reserved_b}, feature};
    return qv_face_register_face_feature(session, &registration);
}

int32_t qv_face_feature_unregister(qv_face_session* session, int32_t)
{
    return createRecognizer(session);
}

int32_t qv_face_feature_set_person_id(qv_face_session* session, int32_t, int32_t)
{
    return createRecognizer(session, QV_FACE_ERR_NO_DATABASE);
}

int32_t qv_face_unregister_person(qv_face_session* session, int32_t)
{
    return createRecognizer(session, QV_FACE_ERR_NO_DATABASE);
}

int32_t qv_face_get_feature_db(qv_face_session* session, void*, uint32_t)
{
    return createRecognizer(session, QV_FACE_ERR_NO_DATABASE);
}

int32_t qv_face_set_feature_db(qv_face_session* session, const void*, uint32_t)
{
    return createRecognizer(session, QV_FACE_ERR_NO_DATABASE);
}

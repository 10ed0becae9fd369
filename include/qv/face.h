/* Face analysis: finds faces in stills, tracks them in a preview, and places their eyes and mouth.
 *
 * A session is used by one thread at a time; different sessions may run side by side. */
#ifndef QV_FACE_H
#define QV_FACE_H

#include <qv/frame.h>
#include <qv/types.h>

QV_BEGIN_DECLS

/** The records that a session holds. */
#define QV_FACE_MAX_FACES 32

/** The library's results. */
enum {
    QV_FACE_OK = 0,
    QV_FACE_ERR_NO_DATABASE = 4,   /**< the recogniser's database is not there */
    QV_FACE_ERR_ARGUMENT = 32,     /**< a null session or argument */
    QV_FACE_ERR_NO_SESSION = -1,   /**< a null session, from qv_face_recognize_single_in_image alone */
    QV_FACE_ERR_UNAVAILABLE = -2,  /**< no such engine */
    QV_FACE_ERR_FAILED = -4,       /**< a failure with no better name, such as an impossible image size */
    QV_FACE_ERR_NO_MEMORY = -8,    /**< out of memory */
    QV_FACE_ERR_UNSUPPORTED = -32, /**< an unknown image layout, or a face index out of range */
};

/** Selects the default angles of both the preview and the still search. */
#define QV_FACE_DEFAULT_ANGLES (-2)

typedef struct qv_face_settings {
    int32_t max_faces;     /**< ignored above QV_FACE_MAX_FACES */
    int32_t min_face_size; /**< pixels, for the preview; ignored below 23 */
    /** The rolls to search besides upright, in degrees. A new session searches stills at +-90.
     *  Bits 8 to 15, preview: 0x01 none; 0x03 +-45; 0x05 +-90; 0x0F all but 180; 0x1F all; otherwise +-45 and +-90.
     *  Bits 0 to 7, stills: 1 none; 5 +-90; 7 +-45 and +-90; 31 all; otherwise +-45. */
    int32_t angle_sets;
    int32_t model_select;  /**< there is one model: kept only */
    int32_t search_budget; /**< scaled pixels that a preview frame may spend on looking for new faces */
    int32_t reserved_a;
    int32_t reserved_b;
} qv_face_settings;
QV_PIN_SIZE(qv_face_settings, 28);

/** Made by qv_face_init. It begins like a qv_face_list. A caller may read every field, and may write `count` and the
 *  records to hand in faces of its own for qv_face_eye_detect. */
typedef struct qv_face_session {
    int32_t count;           /**< faces found by the last detection */
    qv_face_record* records; /**< QV_FACE_MAX_FACES of them, owned by the session */
    struct qv_face_detector* detector;
    struct qv_face_point_finder* point_finder;
    void* recognizer; /**< always null, like the two engines that follow */
    void* smile_engine;
    void* blink_engine;
    qv_face_settings settings;
    int32_t debug_level;
    int32_t acceleration;                     /**< always 0 */
    int32_t eyes_reliable[QV_FACE_MAX_FACES]; /**< for each record: 1 when both eyes were found with confidence */
} qv_face_session;
QV_PIN_SIZE_32(qv_face_session, 192);
QV_PIN_OFFSET(qv_face_session, records, offsetof(qv_face_list, records));

/** The version numbers of the library and of its engines. */
typedef struct qv_face_versions {
    int32_t numbers[8];
} qv_face_versions;
QV_PIN_SIZE(qv_face_versions, 32);

/** A face's features as the recogniser would store them. */
typedef struct qv_face_registration {
    int32_t feature_id;
    int32_t data_size; /**< bytes at `feature` */
    int32_t person_id;
    int32_t time_stamp;
    int32_t condition;
    int32_t reserved[2];
    const void* feature;
} qv_face_registration;
QV_PIN_SIZE_32(qv_face_registration, 32);

/** Fills `versions` and returns it. */
qv_face_versions* qv_face_get_versions(qv_face_versions* versions);

/** A new session, or null when memory is short. `reserved` is not read. */
qv_face_session* qv_face_init(void* reserved);

/** Frees the session and logs the profile. Returns 0. */
int32_t qv_face_uninit(qv_face_session* session);

/** Forgets the results and the tracked faces. The settings stay. */
void qv_face_reinit(qv_face_session* session);

/** The same as qv_face_reinit. */
void qv_face_clear_result(qv_face_session* session);

/** Applies the settings, then returns QV_FACE_ERR_FAILED because there is no smile engine to configure. */
int32_t qv_face_set_parameters(qv_face_session* session, const qv_face_settings* settings);

/** Copies out the settings as they were last given. */
int32_t qv_face_get_parameters(qv_face_session* session, qv_face_settings* settings);

/** Sets, for the whole process, what is logged to standard output: below 0 nothing, 0 errors, 1 also timings,
 *  2 also notes, 3 and above (the default is 10) also the tracker's decisions. */
void qv_face_set_debug_level(qv_face_session* session, int32_t level);

/** There is no acceleration: logs that, and leaves it off. */
void qv_face_set_acceleration(qv_face_session* session, int32_t enable);

/** Follows the known faces into this preview frame and spends the search budget on finding new ones. The results are
 *  in the session; a frame that cannot be read leaves them as they were. Returns the count of calls, not a status. */
int32_t qv_face_detect(qv_face_session* session, const qv_frame_descr* frame);

/** Searches a whole still image, or, straight after a preview frame with faces, only around those faces. The results
 *  are in the session; an image that cannot be read leaves them as they were. */
void qv_face_detect_in_image(qv_face_session* session, const qv_frame_descr* image);

/** Places the eyes, always inside the image, for each of the session's records whose eyes_done is 0. */
void qv_face_eye_detect(qv_face_session* session, const qv_frame_descr* image);

/** Places the centre of the mouth for each face of the last detection. */
void qv_face_mouth_detect(qv_face_session* session, const qv_frame_descr* image);

/* The library has no smile, blink or recognition engine. These four log that and change no record. */
void qv_face_smile_detect(qv_face_session* session, const qv_frame_descr* image);
void qv_face_blink_detect(qv_face_session* session, const qv_frame_descr* image);
void qv_face_recognize(qv_face_session* session, const qv_frame_descr* frame);
void qv_face_recognize_in_image(qv_face_session* session, const qv_frame_descr* image);

/** Places the eyes, then fails with QV_FACE_ERR_FAILED for want of a recogniser. */
int32_t qv_face_recognize_single_in_image(qv_face_session* session, const qv_frame_descr* image, int32_t face_index,
                                          qv_face_registration* result);

/* The recogniser's database. Given a session, these three fail with QV_FACE_ERR_FAILED... */
int32_t qv_face_register_face_feature(qv_face_session* session, const qv_face_registration* registration);
int32_t qv_face_register_feature(qv_face_session* session, const void* feature, int32_t person_id, int32_t feature_id,
                                 int32_t time_stamp, int32_t condition, int32_t reserved_a, int32_t reserved_b);
int32_t qv_face_feature_unregister(qv_face_session* session, int32_t feature_id);

/* ...and these four with QV_FACE_ERR_NO_DATABASE. */
int32_t qv_face_feature_set_person_id(qv_face_session* session, int32_t feature_id, int32_t person_id);
int32_t qv_face_unregister_person(qv_face_session* session, int32_t person_id);
int32_t qv_face_get_feature_db(qv_face_session* session, void* database, uint32_t size);
int32_t qv_face_set_feature_db(qv_face_session* session, const void* database, uint32_t size);

QV_END_DECLS

#endif

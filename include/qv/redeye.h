/* Red-eye correction of one eye in a still image.
 *
 * There is no handle and no shared state: calls may run side by side. */
#ifndef QV_REDEYE_H
#define QV_REDEYE_H

#include <qv/frame.h>
#include <qv/types.h>

QV_BEGIN_DECLS

/** Pixels, with the origin at the image's top left. It should lie on the pupil: if it is not red itself, the
 *  search moves to whatever is reddest nearby, within 8 pixels. */
typedef struct qv_redeye_eye_point {
    int32_t x;
    int32_t y;
} qv_redeye_eye_point;
QV_PIN_SIZE(qv_redeye_eye_point, 8);

/** A corrected rectangle, for the caller to paste over the image. Its position and size are even. */
typedef struct qv_redeye_patch {
    int32_t x;
    int32_t y;
    qv_frame_descr frame; /**< in the image's layout, with packed rows; the patch owns the data */
} qv_redeye_patch;
QV_PIN_SIZE_32(qv_redeye_patch, 36);
QV_PIN_OFFSET(qv_redeye_patch, frame, 8);

/** Looks for a red pupil at `eye` and returns it corrected. The image is only read.
 *
 * The image is QV_FRAME_PACKED32 (red, green, blue, and a byte that is carried over) or QV_FRAME_I420 with even sides.
 * Its rows are packed: stride, size and rotation are not looked at.
 *
 * Null for any other image, for a point outside it, when no pupil is found, and when memory is short. A patch does not
 * prove that the eye was red: skin and brown irises are reddish too. */
qv_redeye_patch* qv_redeye_correct(const qv_frame_descr* image, const qv_redeye_eye_point* eye);

/** Frees the patch and its pixels. Accepts null. */
void qv_redeye_free(qv_redeye_patch* patch);

QV_END_DECLS

#endif

/* Images and faces as they pass between the libraries and their callers. */
#ifndef QV_FRAME_H
#define QV_FRAME_H

#include <qv/types.h>

/**
 * The one colour range of every YUV frame and still that the libraries and the plug-in take or give: BT.601 in full
 * range, as JPEG stores it. Y = 0.299 R + 0.587 G + 0.114 B with black at 0 and white at 255; Cb = 128 + 0.564 (B - Y)
 * and Cr = 128 + 0.713 (R - Y), each clamped to 0..255. The camera's image pin delivers its stills so, the JPEG encoder
 * takes them so, and face analysis, red-eye correction and HDR read them so.
 */
#define QV_FRAME_LUMA_BLACK 0
#define QV_FRAME_LUMA_WHITE 255
#define QV_FRAME_CHROMA_NEUTRAL 128

/** How the pixels of a frame lie in memory. Chroma planes begin at data + stride x height. */
typedef enum qv_frame_layout {
    QV_FRAME_NV12 = 0,     /**< 4:2:0: luma, then interleaved chroma pairs in rows of `stride` bytes */
    QV_FRAME_I420 = 1,     /**< 4:2:0: luma, then a U and a V plane in rows of `stride` / 2 bytes */
    QV_FRAME_PACKED24 = 2, /**< 3 bytes a pixel */
    QV_FRAME_GREY = 3,     /**< luma alone */
    QV_FRAME_PACKED32 = 4, /**< 4 bytes a pixel */
    QV_FRAME_YUY2 = 5      /**< packed 4:2:2 */
} qv_frame_layout;

/** One image in the caller's memory. */
typedef struct qv_frame_descr {
    void* data;
    uint32_t size;    /**< bytes of the whole image */
    int32_t width;    /**< pixels */
    int32_t height;   /**< luma rows */
    int32_t layout;   /**< a qv_frame_layout */
    int32_t stride;   /**< bytes from one luma row to the next; face analysis takes 0 or less as the default */
    int32_t rotation; /**< degrees by which the scene is turned in the frame */
} qv_frame_descr;
QV_PIN_SIZE_32(qv_frame_descr, 28);
QV_PIN_OFFSET_32(qv_frame_descr, layout, 16);

/** One face, in pixels of the analysed image with the origin at its top left. */
typedef struct qv_face_record {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
    int32_t roll; /**< degrees in the image plane, -180..180 */
    int32_t reserved;
    int32_t track_id;       /**< preview detection: stays the same while the face is tracked */
    int32_t score;          /**< confidence, at most 100 */
    int32_t recognition[4]; /**< always 0: there is no recognition engine */
    int32_t smile_state;    /**< always 0: there is no smile engine */
    int32_t smile_score;
    int32_t mouth_x;
    int32_t mouth_y;
    int32_t eye1_x;
    int32_t eye1_y;
    int32_t blink1; /**< always 0: there is no blink engine */
    int32_t eye2_x;
    int32_t eye2_y;
    int32_t blink2;
    int32_t eyes_done; /**< 1 once eye detection has filled in the eye points */
} qv_face_record;
QV_PIN_SIZE(qv_face_record, 92);
QV_PIN_OFFSET(qv_face_record, mouth_x, 56);
QV_PIN_OFFSET(qv_face_record, eyes_done, 88);

/** A counted list of faces. Whoever made the list owns the records. */
typedef struct qv_face_list {
    int32_t count;
    qv_face_record* records;
} qv_face_list;
QV_PIN_SIZE_32(qv_face_list, 8);

#endif

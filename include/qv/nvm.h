/* The calibration that each camera module carries in its sensor's non-volatile memory (NVM). */
#ifndef QV_NVM_H
#define QV_NVM_H

#include <qv/types.h>

QV_BEGIN_DECLS

/** The result of qv_nvm_parse. */
typedef enum qv_nvm_code {
    QV_NVM_OK = 0,
    QV_NVM_ERR_MEMORY = 1,
    QV_NVM_ERR_DATA = 2,
    QV_NVM_ERR_FOCUS = 3, /**< the focus calibration or the actuator's bit depth */
    QV_NVM_ERR_SHADING = 4,
    QV_NVM_ERR_WHITE_BALANCE = 5,
    QV_NVM_ERR_CRC = 6,
    QV_NVM_ERR_VERSION = 9
} qv_nvm_code;
QV_PIN_SIZE(qv_nvm_code, 4);

/** The lens shading under one light source. A value v stands for the gain 1 + v / 2^bit_depth. */
typedef struct qv_nvm_shading {
    uint8_t bit_depth;
    const void* channels[4]; /**< grids, row by row: uint8_t up to a bit depth of 8, else uint16_t */
} qv_nvm_shading;
QV_PIN_SIZE_32(qv_nvm_shading, 20);

/** An NVM image, parsed. An array without entries is null. */
typedef struct qv_nvm_content {
    uint8_t version_major;
    uint8_t version_minor;
    uint8_t orientation_count;  /**< entries of each focus array, 0 to 3 */
    uint8_t reserved;           /**< byte 3 of the image */
    uint8_t actuator_bits;      /**< bit depth of the focus actuator's register, 8 to 16 */
    const int16_t* focus_near;  /**< actuator position for the near calibration target */
    const int16_t* focus_far;   /**< and for the far one */
    const int16_t* focus_start; /**< where the travel starts, beyond the far target */
    const int16_t* focus_end;   /**< where it ends, beyond the near target */
    uint8_t light_count;
    const uint8_t* light_x; /**< a code c stands for CIE x = c / 255 x 0.22 + 0.27 */
    const uint8_t* light_y; /**< likewise */
    uint8_t grid_width;
    uint8_t grid_height;
    const qv_nvm_shading* shading;    /**< one for each light, or null */
    const uint16_t* sensitivities[4]; /**< for each Bayer channel, its 10-bit response to each light */
    uint16_t crc;
} qv_nvm_content;
QV_PIN_SIZE_32(qv_nvm_content, 64);
QV_PIN_OFFSET_32(qv_nvm_content, shading, 40);

/** Checks and parses an image. On failure `*content` is null and one line goes to the standard error stream. */
qv_nvm_code qv_nvm_parse(const qv_data_ref* image, qv_nvm_content** content);

/** Frees what qv_nvm_parse made. Null is accepted. */
void qv_nvm_deinit(qv_nvm_content* content);

/**
 * Writes a content, whose arrays may be unaligned, as an image of version 1.1. Zeros may follow its CRC.
 * Returns null when memory runs out, or when the content, or an array other than `shading` that it counts, is null.
 */
qv_data_ref* qv_nvm_binary_create(const qv_nvm_content* content);

/** Frees what qv_nvm_binary_create returned. Null is accepted. */
void qv_nvm_binary_delete(qv_data_ref* image);

QV_END_DECLS

#endif

/* What every qv library shares: the status, the borrowed byte block and the layout checks. */
#ifndef QV_TYPES_H
#define QV_TYPES_H

#include <assert.h>
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
#define QV_BEGIN_DECLS extern "C" {
#define QV_END_DECLS }
#else
#define QV_BEGIN_DECLS
#define QV_END_DECLS
#endif

/* Pin the layout of a struct that another module sees. The _32 forms are for structs that hold pointers. */
#define QV_PIN_SIZE(type, bytes) static_assert(sizeof(type) == (bytes), "size of " #type)
#define QV_PIN_OFFSET(type, field, bytes) static_assert(offsetof(type, field) == (bytes), "offset of " #field)
#define QV_PIN_SIZE_32(type, bytes) static_assert(sizeof(void*) != 4 || sizeof(type) == (bytes), "size of " #type)
#define QV_PIN_OFFSET_32(type, field, bytes)                                                                           \
    static_assert(sizeof(void*) != 4 || offsetof(type, field) == (bytes), "offset of " #field)

/** The result of a library call. */
typedef enum qv_status {
    QV_OK = 0,
    QV_ERR_GENERAL = 2,    /**< a failure with no better name */
    QV_ERR_NO_MEMORY = 4,  /**< out of memory, or no room */
    QV_ERR_DATA = 8,       /**< bad or missing data */
    QV_ERR_NOT_READY = 16, /**< the state is not ready, or the output is too small */
    QV_ERR_ARGUMENT = 32   /**< a bad or missing argument */
} qv_status;
QV_PIN_SIZE(qv_status, 4);

/** A block of bytes that the receiver does not own. */
typedef struct qv_data_ref {
    void* data;
    uint32_t size; /**< bytes */
} qv_data_ref;
QV_PIN_SIZE_32(qv_data_ref, 8);

/** The AIQB blob of a tuning file. Each library reads its own records from it. */
typedef qv_data_ref qv_aiq_tuning_binary;

#endif

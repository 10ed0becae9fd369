/* The one log sink of the 3A library and the ISP calculation. */
#ifndef QV_LOG_H
#define QV_LOG_H

#include <qv/types.h>

#include <stdarg.h>

QV_BEGIN_DECLS

/** The levels of qv_log. Lines of any other level are dropped. */
enum { QV_LOG_ERROR = 0, QV_LOG_INFO = 1, QV_LOG_DEBUG = 2 };

/** Receives one line as vprintf would, without a line feed. */
typedef void (*qv_log_callback)(const char* format, va_list arguments);

/** Where the lines go. A null entry discards its level. */
typedef struct qv_log_callbacks {
    qv_log_callback info;
    qv_log_callback error;
    qv_log_callback debug;
} qv_log_callbacks;
QV_PIN_SIZE_32(qv_log_callbacks, 12);

/**
 * Installs a copy of the callbacks for the whole process, in place of any earlier ones, and counts one more user.
 * Returns QV_ERR_ARGUMENT, and counts nobody, when `callbacks` is null.
 */
qv_status qv_log_init(const qv_log_callbacks* callbacks);

/** Counts one user less. After the last, errors go to the standard error stream and the rest to the standard output. */
void qv_log_deinit(void);

/** Logs one printf-style line. */
void qv_log(int32_t level, const char* format, ...);

QV_END_DECLS

#endif

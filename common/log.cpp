/*
 * Routes formatted messages to one set of callbacks shared by the whole process. qv_log_init()
 * installs a set and counts a user, qv_log() picks the callback for its level, and the last
 * qv_log_deinit() brings back the standard streams.
 */
#include <qv/log.h>

#include <cstdio>
#include <mutex>

namespace {

void printLine(std::FILE* stream, const char* format, va_list arguments)
{
    std::vfprintf(stream, format, arguments);
    std::fputc('\n', stream);
}

void printToOutput(const char* format, va_list arguments)
{
    printLine(stdout, format, arguments);
}

void printToError(const char* format, va_list arguments)
{
    printLine(stderr, format, arguments);
}

constexpr qv_log_callbacks kStandardStreams{printToOutput, printToError, printToOutput};

// Every camera of the process shares the logger, and one may start or stop while another logs.
std::mutex sinkMutex;
qv_log_callbacks sink = kStandardStreams;
std::size_t userCount = 0;

qv_log_callback callbackFor(std::int32_t level)
{
    // Held only while the pointer is copied. The callback runs unlocked, so it may itself call
    // qv_log() without a deadlock.
    const std::scoped_lock lock(sinkMutex);
    switch (level) {
    case QV_LOG_ERROR:
        return sink.error;
    case QV_LOG_INFO:
        return sink.info;
    case QV_LOG_DEBUG:
        return sink.debug;
    default:
        return nullptr;
    }
}

} // namespace

qv_status qv_log_init(const qv_log_callbacks* callbacks)
{
    if (!callbacks)
        return QV_ERR_ARGUMENT;
    const std::scoped_lock lock(sinkMutex);
    // The latest set replaces the earlier one for all users.
    sink = *callbacks;
    ++userCount;
    return QV_OK;
}

void qv_log_deinit()
{
    const std::scoped_lock lock(sinkMutex);
    // After two inits the first deinit only lowers the count to 1. A surplus call finds 0 and must
    // not wrap the unsigned count.
    if (userCount > 0 && --userCount == 0)
        sink = kStandardStreams;
}

void qv_log(int32_t level, const char* format, ...)
{
    const qv_log_callback callback = callbackFor(level);
    if (!callback || !format)
        return;
    va_list arguments;
    va_start(arguments, format);
    callback(format, arguments);
    va_end(arguments);
}

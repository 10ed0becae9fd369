/*
 * Prints a formatted message when its level is at most an atomic threshold, which starts high
 * enough to let every declared level through.
 */
#include "face/src/log.h"

#include <atomic>
#include <cstdarg>

namespace qv::face {
namespace {

std::atomic<int> threshold{10};

} // namespace

void setLogThreshold(int level)
{
    threshold = level;
}

void logLine(LogLevel level, const char* function, int line, const char* format, ...)
{
    if (static_cast<int>(level) > threshold)
        return;
    char message[1024];
    va_list arguments;
    va_start(arguments, format);
    // Longer text is cut to 1023 characters.
    std::vsnprintf(message, sizeof message, format, arguments);
    va_end(arguments);
    std::printf("[%s:%d] %s\n", function, line, message);
}

} // namespace qv::face

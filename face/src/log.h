// The face library's log: lines on standard output, filtered by one threshold for the whole process.
#pragma once

#include <cstdio>

namespace qv::face {

enum class LogLevel { Error = 0, Profile = 1, Note = 2, Tracker = 3 };

/// Messages above `level` are dropped.
void setLogThreshold(int level);

#ifdef __MINGW32__
[[gnu::format(__MINGW_PRINTF_FORMAT, 4, 5)]]
#else
[[gnu::format(printf, 4, 5)]]
#endif
void logLine(LogLevel level, const char* function, int line, const char* format, ...);

} // namespace qv::face

#define QV_FACE_LOG(level, ...) ::qv::face::logLine(::qv::face::LogLevel::level, __func__, __LINE__, __VA_ARGS__)

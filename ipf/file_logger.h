// A small logger to a file, offered as a table of operations. The pipes themselves print to the debugger.
#pragma once

#include <cstdio>

namespace qv::ipf {

enum class LogLevel { Fatal, Error, Warning, Info, Debug, Trace };

struct qv_cp_logger {
    LogLevel highestLevel = LogLevel::Fatal;
    bool printLevel = false;
    bool printTime = false;
    bool printContext[3] = {};
    std::FILE* file = nullptr;
};

/// The two writers return 0, or -1 when there is no file.
struct qv_cp_logger_ops {
    /// Writes the prefixes that are switched on, the message and a line feed, and flushes.
    int (*writeLine)(qv_cp_logger* logger, LogLevel level, const char* context1, const char* context2,
                     const char* context3, const char* format, ...);
    /// Writes the time stamp, if it is switched on, and the text. Only a logger at LogLevel::Trace does so.
    int (*writeRaw)(qv_cp_logger* logger, const char* format, ...);
    /// Leaves the standard streams open. Returns 0.
    int (*close)(qv_cp_logger* logger);
};

extern const qv_cp_logger_ops qv_cp;

} // namespace qv::ipf

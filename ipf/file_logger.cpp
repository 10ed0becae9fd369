/*
 * Writes log lines to the file held by a logger and offers the writers and the closing function as
 * the table qv_cp. Both writers first check that there is a file, then filter by level, and only
 * then print. The logger is plain state owned by the caller, and nothing here locks it.
 */
#include "ipf/file_logger.h"

#include <algorithm>
#include <chrono>
#include <cstdarg>

namespace qv::ipf {
namespace {

bool hasFile(const qv_cp_logger* logger)
{
    if (logger && logger->file)
        return true;
    std::fputs("QV_CP_LOGGER: Invalid args to write_to_file.", stderr);
    return false;
}

void writeTime(const qv_cp_logger& logger)
{
    if (!logger.printTime)
        return;
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    // Whole milliseconds on a steady clock: good for measuring intervals, but not a time of day.
    std::fprintf(logger.file, "[%llu]", static_cast<unsigned long long>(now / std::chrono::milliseconds(1)));
}

const char* nameOf(LogLevel level)
{
    static constexpr const char* kNames[] = {"F", "E", "W", "I", "D", "T"};
    return kNames[static_cast<int>(std::clamp(level, LogLevel::Fatal, LogLevel::Trace))];
}

int writeLine(qv_cp_logger* logger, LogLevel level, const char* context1, const char* context2, const char* context3,
              const char* format, ...)
{
    if (!hasFile(logger))
        return -1;
    // Severe levels have low numbers: with Warning (2) as the highest, Error (1) is written and
    // Info (3) is dropped, which still counts as success.
    if (level > logger->highestLevel)
        return 0;
    writeTime(*logger);
    if (logger->printLevel)
        std::fprintf(logger->file, "[%s]", nameOf(level));
    const auto shown = [logger](int part, const char* text) { return logger->printContext[part] && text ? text : ""; };
    // One part switched on is enough for the whole prefix; the others stay empty, as in "[:name:]
    // " for the second alone.
    if (std::ranges::count(logger->printContext, true) > 0)
        std::fprintf(logger->file, "[%s:%s:%s] ", shown(0, context1), shown(1, context2), shown(2, context3));
    va_list arguments;
    va_start(arguments, format);
    std::vfprintf(logger->file, format, arguments);
    va_end(arguments);
    std::fputc('\n', logger->file);
    std::fflush(logger->file);
    return 0;
}

int writeRaw(qv_cp_logger* logger, const char* format, ...)
{
    if (!hasFile(logger))
        return -1;
    if (logger->highestLevel < LogLevel::Trace)
        return 0;
    writeTime(*logger);
    va_list arguments;
    va_start(arguments, format);
    std::vfprintf(logger->file, format, arguments);
    va_end(arguments);
    return 0;
}

int closeFile(qv_cp_logger* logger)
{
    if (!logger)
        return 0;
    if (logger->file && logger->file != stdout && logger->file != stderr)
        std::fclose(logger->file);
    // Later writes then return -1, and closing again does nothing.
    logger->file = nullptr;
    return 0;
}

} // namespace

const qv_cp_logger_ops qv_cp = {writeLine, writeRaw, closeFile};

} // namespace qv::ipf

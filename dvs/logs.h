// The three text logs of intermediate data, and the files that are written on request.
// The logs form a chain (info, coefficients, global motion): each is written only while those before it are enabled.
#pragma once

#include "dvs/stream.h"

#include <cstdio>
#include <memory>
#include <string>

namespace qv::dvs {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

struct Log {
    File file;
    bool switchedOn = false;

    bool isEnabled() const { return file && switchedOn; }
};

class Logs {
public:
    /// Throws when a log cannot be opened.
    Logs(const qv_dvs2_log_files* files, Printer print);

    // After a configuration or a setting.
    void configuration(const Stream& stream);
    void coefficients(const Stream& stream);

    // After each step of a frame.
    void areaPhases(const Stream& stream);
    void turns(const Stream& stream);
    void inertia(const Stream& stream);
    void localMotions(const Stream& stream);
    void globalMotion(const Stream& stream);
    void correction(const Stream& stream);

    // Into files of their own.
    void dumpCoefficients(const Stream& stream);
    void dumpMorphGrid(const Stream& stream, const char* path);

    Log infoLog;
    Log coefficientLog;
    Log globalMotionLog;

private:
    void open(Log& log, const char* path, bool switchedOn);
    File create(const char* path) const;
    void dumpInitialGrid(const Stream& stream, const char* path);

    Printer print_;
    std::optional<std::string> initialMotionPath_;
};

/// The setup and the tuning that goes with it, to the print hook.
void printConfiguration(const qv_dvs2_setup& setup, const Tuning& tuning, const Printer& print);

} // namespace qv::dvs

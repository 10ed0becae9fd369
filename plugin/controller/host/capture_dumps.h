// The files that a tuning tool can have written for each still, in the current folder: the raw frame behind its
// makernote, and the makernote alone. A dump that fails leaves no file, and never fails the still.
#pragma once

#include "plugin/controller/engines.h"
#include "plugin/driver/channel.h"

#include <string>

namespace qv::plugin {

class CaptureDumps {
public:
    bool dumpsRaw = false;
    bool dumpsMakernote = false;

    void DumpCapture(DriverChannel driver, Engines& engines, std::string_view sensorName, std::int64_t sampleTime,
                     std::uint32_t stillCount);

    /// Of the last dump; empty when there was none or it failed.
    const std::wstring& rawPath() const { return rawPath_; }
    const std::wstring& makernotePath() const { return makernotePath_; }

private:
    void DumpRawFrame(DriverChannel driver, Engines& engines, const std::string& name);
    void DumpMakernote(Bytes makernote, const std::string& name, std::int64_t sampleTime, std::uint32_t stillCount);

    std::wstring rawPath_;
    std::wstring makernotePath_;
};

} // namespace qv::plugin

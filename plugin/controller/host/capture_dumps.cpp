#include "plugin/controller/host/capture_dumps.h"

#include "plugin/controller/portable/chunk_copy.h"
#include "plugin/controller/portable/tuning_file.h"
#include "plugin/platform/dump_file.h"
#include "plugin/platform/files.h"
#include "plugin/platform/trace.h"

#include <cstdio>

namespace qv::plugin {
namespace {

constexpr std::size_t kLongestSensorName = 14;
constexpr const wchar_t* kDriverDumpFolder = L"c:\\windows\\system32\\drivers\\";

bool writeAll(HANDLE file, Bytes bytes)
{
    DWORD written = 0;
    return WriteFile(file, bytes.data(), bytes.size(), &written, nullptr) && written == bytes.size();
}

/// False unless something was copied, and all of it.
bool copyRest(HANDLE source, HANDLE destination)
{
    std::vector<std::uint8_t> chunk(0x400000);
    const auto read = [&](std::span<std::uint8_t> buffer) -> std::optional<std::size_t> {
        DWORD count = 0;
        if (!ReadFile(source, buffer.data(), buffer.size(), &count, nullptr))
            return std::nullopt;
        return count;
    };
    return copyInChunks(chunk, read, [&](Bytes bytes) { return writeAll(destination, bytes); });
}

} // namespace

void CaptureDumps::DumpCapture(DriverChannel driver, Engines& engines, std::string_view sensorName,
                               std::int64_t sampleTime, std::uint32_t stillCount)
{
    const bool isUsable =
        !sensorName.empty() && sensorName.size() <= kLongestSensorName && isSafeInFileName(sensorName);
    const std::string name(isUsable ? sensorName : "Unknown");
    if (dumpsRaw)
        DumpRawFrame(driver, engines, name);
    if (dumpsMakernote)
        DumpMakernote(engines.makernote(), name, sampleTime, stillCount);
}

void CaptureDumps::DumpRawFrame(DriverChannel driver, Engines& engines, const std::string& name)
{
    ADVCI_RAW_DUMP frame{};
    if (FAILED(driver.get(property::kRawDump, frame)))
        return;
    rawPath_.clear();
    const Bytes makernote = engines.rawMakernote(frame.size.width, frame.size.height);
    if (makernote.empty())
        return;

    char formatted[MAX_PATH];
    std::snprintf(formatted, sizeof formatted, "%s_%d_%ux%u_%u_%lld.raw", name.c_str(), frame.frameNumber,
                  frame.size.width, frame.size.height, frame.tag, frame.stamp);
    const std::wstring path = widen(formatted);
    const UniqueHandle source = openForReading((kDriverDumpFolder + path).c_str());
    if (!source)
        return traceFailure("dump: the driver has not written %s", formatted);
    UniqueHandle destination =
        ownFile(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!destination) {
        // The name tells the tool what was tried.
        rawPath_ = path;
        return traceFailure("dump: cannot create %s", formatted);
    }

    if (writeAll(destination.get(), makernote) && copyRest(source.get(), destination.get())) {
        rawPath_ = path;
        return;
    }
    traceFailure("dump: %s was cut short", formatted);
    destination.reset();
    DeleteFileW(path.c_str());
}

void CaptureDumps::DumpMakernote(Bytes makernote, const std::string& name, std::int64_t sampleTime,
                                 std::uint32_t stillCount)
{
    if (makernote.empty())
        return traceFailure("dump: there is no makernote");
    char formatted[MAX_PATH];
    std::snprintf(formatted, sizeof formatted, "%s_%u_%lld_makernote.bin", name.c_str(), stillCount, sampleTime);
    makernotePath_ = widen(formatted);
    if (FAILED(WriteHdrDumpFile(makernotePath_.c_str(), makernote.data(), makernote.size()))) {
        traceFailure("dump: cannot write %s", formatted);
        makernotePath_.clear();
    }
}

} // namespace qv::plugin

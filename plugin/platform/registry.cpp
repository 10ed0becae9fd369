#include "plugin/platform/registry.h"

#include <windows.h>

namespace qv::plugin {
namespace {

bool readCameraValue(const char* name, DWORD allowedTypes, void* data, DWORD size)
{
    return RegGetValueA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Zarvel\\Camera", name, allowedTypes, nullptr, data, &size) ==
           ERROR_SUCCESS;
}

} // namespace

std::optional<std::uint32_t> ReadEnableAutoFocus()
{
    std::uint32_t value = 0;
    if (!readCameraValue("EnableAutoFocus", RRF_RT_ANY, &value, sizeof value))
        return std::nullopt;
    return value;
}

std::optional<std::string> readCameraString(const char* name)
{
    // Room for 129 characters and the terminator; a longer value is not read at all.
    char text[130] = {};
    if (!readCameraValue(name, RRF_RT_REG_SZ, text, sizeof text))
        return std::nullopt;
    return text;
}

} // namespace qv::plugin

// The settings under HKEY_LOCAL_MACHINE\SOFTWARE\Zarvel\Camera. A value that is missing or unusable reads as nothing.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace qv::plugin {

/// "EnableAutoFocus".
std::optional<std::uint32_t> ReadEnableAutoFocus();

/// A string value such as "HdrRes.IMX175", up to its first zero; nothing for one of more than 129 characters.
std::optional<std::string> readCameraString(const char* name);

} // namespace qv::plugin

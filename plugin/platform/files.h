// Reading whole files.
#pragma once

#include "plugin/platform/handles.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qv::plugin {

/// From the ANSI code page.
std::wstring widen(std::string_view text);

/// Empty on failure, with the reason in the thread's last error. Others may read the file meanwhile.
UniqueHandle openForReading(const wchar_t* path);

/// What to make of a file that gives fewer bytes than its size says.
enum class ShortRead {
    Kept,   ///< the bytes that came
    Refused ///< ERROR_HANDLE_EOF
};

/// Leaves `bytes` as they are on failure.
HRESULT readWholeFile(HANDLE file, std::vector<std::uint8_t>& bytes, ShortRead shortRead = ShortRead::Kept);

} // namespace qv::plugin

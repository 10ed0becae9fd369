#pragma once

#include <windows.h>

namespace qv::plugin {

/// Writes `size` bytes as a new file, or leaves none. E_INVALIDARG when there is no path or nothing to write.
HRESULT WriteHdrDumpFile(const wchar_t* path, const void* data, DWORD size);

} // namespace qv::plugin

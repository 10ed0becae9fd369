// Owners of Win32 handles. An empty one is false.
#pragma once

#include <windows.h>

#include <memory>
#include <type_traits>

namespace qv::plugin {

template <auto Close>
struct HandleCloser {
    template <typename Handle>
    void operator()(Handle handle) const
    {
        Close(handle);
    }
};

/// An event, a file or any other kernel object.
using UniqueHandle = std::unique_ptr<void, HandleCloser<CloseHandle>>;
using UniqueRegistryKey = std::unique_ptr<std::remove_pointer_t<HKEY>, HandleCloser<RegCloseKey>>;
using UniqueLibrary = std::unique_ptr<std::remove_pointer_t<HMODULE>, HandleCloser<FreeLibrary>>;

/// Takes the result of CreateFile, which marks failure with a value of its own.
inline UniqueHandle ownFile(HANDLE file)
{
    return UniqueHandle(file == INVALID_HANDLE_VALUE ? nullptr : file);
}

} // namespace qv::plugin

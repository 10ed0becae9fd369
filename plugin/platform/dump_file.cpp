#include "plugin/platform/dump_file.h"

#include "plugin/platform/handles.h"
#include "plugin/platform/hresult.h"

namespace qv::plugin {

HRESULT WriteHdrDumpFile(const wchar_t* path, const void* data, DWORD size)
{
    if (!path || !data || size == 0)
        return E_INVALIDARG;
    UniqueHandle file =
        ownFile(CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file)
        return lastErrorResult();

    DWORD written = 0;
    if (WriteFile(file.get(), data, size, &written, nullptr) && written == size)
        return S_OK;
    const HRESULT failure = lastErrorResult();
    file.reset();
    DeleteFileW(path);
    return failure;
}

} // namespace qv::plugin

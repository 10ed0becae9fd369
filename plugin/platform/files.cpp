#include "plugin/platform/files.h"

#include "plugin/platform/hresult.h"

namespace qv::plugin {

std::wstring widen(std::string_view text)
{
    // No byte becomes more than one character.
    std::wstring wide(text.size(), L'\0');
    const int length = static_cast<int>(text.size());
    wide.resize(MultiByteToWideChar(CP_ACP, 0, text.data(), length, wide.data(), length));
    return wide;
}

UniqueHandle openForReading(const wchar_t* path)
{
    return ownFile(
        CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
}

HRESULT readWholeFile(HANDLE file, std::vector<std::uint8_t>& bytes, ShortRead shortRead)
{
    LARGE_INTEGER size;
    if (!GetFileSizeEx(file, &size))
        return E_FAIL;
    if (size.QuadPart > PTRDIFF_MAX)
        return E_OUTOFMEMORY;

    return comGuarded([&] {
        std::vector<std::uint8_t> content(size.LowPart);
        DWORD count = 0;
        if (!ReadFile(file, content.data(), size.LowPart, &count, nullptr))
            return lastErrorResult();
        if (count != size.LowPart && shortRead == ShortRead::Refused)
            return HRESULT_FROM_WIN32(ERROR_HANDLE_EOF);
        content.resize(count);
        bytes = std::move(content);
        return S_OK;
    });
}

} // namespace qv::plugin

#include "plugin/platform/jpeg_library.h"

#include "plugin/platform/module.h"
#include "plugin/platform/trace.h"

namespace qv::plugin {
namespace {

constexpr wchar_t kLibraryName[] = L"libjpegencoder.dll";

// Loaded and looked up, not imported: an import would be searched for in the current folder too, and a missing
// encoder would keep this module from loading at all, where it should only leave stills without JPEG.
UniqueLibrary loadLibrary()
{
    constexpr DWORD kSafeFolders = LOAD_LIBRARY_SEARCH_DEFAULT_DIRS;
    const std::wstring path = modulePath();
    if (const std::size_t cut = path.rfind(L'\\'); cut != std::wstring::npos) {
        const std::wstring neighbour = path.substr(0, cut + 1) + kLibraryName;
        if (HMODULE found = LoadLibraryExW(neighbour.c_str(), nullptr, kSafeFolders | LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR))
            return UniqueLibrary(found);
    }
    return UniqueLibrary(LoadLibraryExW(kLibraryName, nullptr, kSafeFolders));
}

template <typename Object>
std::unique_ptr<Object, JpegLibraryDeleter<Object>> makeObject(const char* createName, const char* destroyName)
{
    UniqueLibrary library = loadLibrary();
    const auto find = [&](const char* name) {
        void* address = library ? reinterpret_cast<void*>(GetProcAddress(library.get(), name)) : nullptr;
        return reinterpret_cast<void(__cdecl*)(Object**)>(address);
    };
    const auto create = find(createName);
    const auto destroy = find(destroyName);
    if (!create) {
        traceFailure("%ls or its %s is missing", kLibraryName, createName);
        return nullptr;
    }
    Object* object = nullptr;
    create(&object);
    return {object, JpegLibraryDeleter<Object>{std::move(library), destroy}};
}

} // namespace

JpegEncoderPtr makeJpegEncoder()
{
    return makeObject<JpegEncoder>("CreateJPEGEncoder", "DestroyJPEGEncoder");
}

ExifItemsPtr makeExifItems()
{
    return makeObject<ExifItems>("CreateExifItems", "DestroyExifItems");
}

} // namespace qv::plugin

/*
 * Reads the export and import tables of a module straight from its image in memory, and redirects
 * single imports. Every table is reached from the module's base address through the PE headers,
 * and the offsets in the tables count from that base too. importSlot finds the pointer through
 * which a module calls an import, and exchangeSlot swaps it.
 */
#include "sim/windows/module_image.h"

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <utility>

namespace sim {
namespace {

// A module handle is the address where the image was loaded, so adding an offset from the tables
// gives a usable pointer.
template <typename T>
T* inImage(HMODULE module, std::uintptr_t offset)
{
    return reinterpret_cast<T*>(reinterpret_cast<char*>(module) + offset);
}

// A module without the table has offset 0 here, which yields the module's base and not null, so
// callers need one that has it.
template <typename T>
const T* directory(HMODULE module, int entry)
{
    const auto* headers = inImage<IMAGE_NT_HEADERS>(module, inImage<IMAGE_DOS_HEADER>(module, 0)->e_lfanew);
    return inImage<T>(module, headers->OptionalHeader.DataDirectory[entry].VirtualAddress);
}

/// The list ends with a library that has no name.
const IMAGE_IMPORT_DESCRIPTOR* firstLibrary(HMODULE module)
{
    return directory<IMAGE_IMPORT_DESCRIPTOR>(module, IMAGE_DIRECTORY_ENTRY_IMPORT);
}

} // namespace

std::map<DWORD, std::string> exportsOf(HMODULE module)
{
    const auto& table = *directory<IMAGE_EXPORT_DIRECTORY>(module, IMAGE_DIRECTORY_ENTRY_EXPORT);
    std::map<DWORD, std::string> names;
    for (DWORD index = 0; index < table.NumberOfFunctions; ++index) {
        // An address of 0 marks an unused ordinal. With Base 1, index 2 is ordinal 3.
        if (inImage<DWORD>(module, table.AddressOfFunctions)[index] != 0)
            names[table.Base + index] = "";
    }
    for (DWORD index = 0; index < table.NumberOfNames; ++index) {
        // This table holds indices into the function table, so the base has to be added to them as
        // well.
        const DWORD ordinal = table.Base + inImage<WORD>(module, table.AddressOfNameOrdinals)[index];
        names[ordinal] += inImage<char>(module, inImage<DWORD>(module, table.AddressOfNames)[index]);
    }
    return names;
}

std::vector<std::string> importedLibraries(HMODULE module)
{
    std::vector<std::string> names;
    for (const auto* library = firstLibrary(module); library->Name; ++library)
        CharLowerA(names.emplace_back(inImage<char>(module, library->Name)).data());
    return names;
}

void** importSlot(HMODULE module, const char* name)
{
    for (const auto* library = firstLibrary(module); library->Name; ++library) {
        auto* slot = inImage<void*>(module, library->FirstThunk);
        // The loader overwrites FirstThunk with addresses, while OriginalFirstThunk keeps the
        // names, so both lists are walked in step.
        for (const auto* entry = inImage<std::uintptr_t>(module, library->OriginalFirstThunk); *entry;
             ++entry, ++slot) {
            // An import by ordinal holds a number and no offset, so that test has to come first.
            // The name lies behind a two-byte hint.
            if (!IMAGE_SNAP_BY_ORDINAL(*entry) && std::strcmp(inImage<char>(module, *entry + sizeof(WORD)), name) == 0)
                return slot;
        }
    }
    throw std::runtime_error(std::string("the plug-in does not import ") + name);
}

void* exchangeSlot(void** slot, void* function)
{
    DWORD protection = 0;
    // Import tables are often read-only once loaded, so the page is opened for the write and then
    // gets its former protection back.
    VirtualProtect(slot, sizeof *slot, PAGE_READWRITE, &protection);
    void* const previous = std::exchange(*slot, function);
    VirtualProtect(slot, sizeof *slot, protection, &protection);
    return previous;
}

} // namespace sim

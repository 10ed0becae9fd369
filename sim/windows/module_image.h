// The import and export tables of a loaded module.
#pragma once

#include <windows.h>

#include <map>
#include <string>
#include <vector>

namespace sim {

/// By ordinal. What is exported without a name has an empty one.
std::map<DWORD, std::string> exportsOf(HMODULE module);
/// The file names, in lower case.
std::vector<std::string> importedLibraries(HMODULE module);

/// Where a module keeps the address of a function that it imports by name. Throws when it does not import it.
void** importSlot(HMODULE module, const char* name);
/// Sends the module's calls to another function, and returns the one that had them.
void* exchangeSlot(void** slot, void* function);

} // namespace sim

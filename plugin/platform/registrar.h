// Runs registrar scripts: trees of registry keys, which are written on registration and removed again afterwards.
//
//     HKCR { NoRemove CLSID { ForceRemove {...} = s 'default value' { val Name = b '00FF' } } }
//
// NoRemove marks a key that belongs to the system, ForceRemove one that is deleted with all that is in it.
#pragma once

#include <windows.h>

#include <map>
#include <string>
#include <string_view>

namespace qv::plugin {

enum class Registration { Add, Remove };

/// The text for each %NAME% in a script. It is put in after parsing, so it may hold any character.
using Replacements = std::map<std::wstring, std::wstring>;

/// A script that does not parse gives DISP_E_EXCEPTION and changes nothing.
HRESULT runRegistrarScript(std::string_view script, const Replacements& replacements, Registration direction);

/// The same for one of the module's REGISTRY resources.
HRESULT runRegistrarResource(int resourceId, const Replacements& replacements, Registration direction);

} // namespace qv::plugin

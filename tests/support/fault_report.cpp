// A Windows test program that faults says where, on its standard error, before Wine or Windows ends it: a debugger
// cannot attach to a process that has no address space left for the thread it would need. scripts/test reads this.
//
//     Fault 0xC0000005 at ntdll.dll!TpSetWait+0x1c reading 0x0000000C
//       called from rtworkq.dll!RtwqPutWaitingWorkItem+0xa8
//
// Each place is a module, the nearest export at or below the address and the distance from it: a function that is
// not exported shows as the export before it. An access violation also says what it did at which address.
#ifdef _WIN32

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

extern "C" {
/// Named in the link of every test program, so that the linker keeps this file.
extern const int qvFaultReport;
const int qvFaultReport = 1;
}

namespace {

constexpr int kMostFrames = 32;

LPTOP_LEVEL_EXCEPTION_FILTER previousFilter = nullptr;

/// Reads without faulting: false where nothing is mapped.
template <typename Value>
bool peek(std::uintptr_t address, Value& value)
{
    SIZE_T read = 0;
    return ReadProcessMemory(GetCurrentProcess(), reinterpret_cast<const void*>(address), &value, sizeof value,
                             &read) &&
           read == sizeof value;
}

/// The nearest export of the module at or below the address, as its name and the distance from it.
bool nearestExport(const std::uint8_t* base, std::uintptr_t address, const char*& name, std::uintptr_t& distance)
{
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* headers = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& directory = headers->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
    if (directory.VirtualAddress == 0)
        return false;
    const auto* exports = reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(base + directory.VirtualAddress);
    const auto* functions = reinterpret_cast<const DWORD*>(base + exports->AddressOfFunctions);
    const auto* names = reinterpret_cast<const DWORD*>(base + exports->AddressOfNames);
    const auto* ordinals = reinterpret_cast<const WORD*>(base + exports->AddressOfNameOrdinals);
    const std::uintptr_t offset = address - reinterpret_cast<std::uintptr_t>(base);
    bool found = false;
    for (DWORD index = 0; index < exports->NumberOfNames; ++index) {
        const DWORD start = functions[ordinals[index]];
        if (start <= offset && (!found || offset - start < distance)) {
            name = reinterpret_cast<const char*>(base + names[index]);
            distance = offset - start;
            found = true;
        }
    }
    return found;
}

void describe(std::uintptr_t address, char* text, std::size_t size)
{
    HMODULE module = nullptr;
    constexpr DWORD kByAddress = GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT;
    if (!GetModuleHandleExA(kByAddress, reinterpret_cast<LPCSTR>(address), &module)) {
        std::snprintf(text, size, "0x%08lX", static_cast<unsigned long>(address));
        return;
    }
    char path[MAX_PATH] = {};
    GetModuleFileNameA(module, path, sizeof path);
    const char* file = std::strrchr(path, '\\') ? std::strrchr(path, '\\') + 1 : path;
    const char* name = nullptr;
    std::uintptr_t distance = 0;
    if (nearestExport(reinterpret_cast<const std::uint8_t*>(module), address, name, distance))
        std::snprintf(text, size, "%s!%s+0x%lx", file, name, static_cast<unsigned long>(distance));
    else
        std::snprintf(text, size, "%s+0x%lx", file,
                      static_cast<unsigned long>(address - reinterpret_cast<std::uintptr_t>(module)));
}

/// " reading 0x0000000C" for an access violation, from the two words that the record gives it; else nothing.
void describeAccess(const EXCEPTION_RECORD& record, char* text, std::size_t size)
{
    text[0] = '\0';
    const bool accessed =
        record.ExceptionCode == EXCEPTION_ACCESS_VIOLATION || record.ExceptionCode == EXCEPTION_IN_PAGE_ERROR;
    if (!accessed || record.NumberParameters < 2)
        return;
    const ULONG_PTR kind = record.ExceptionInformation[0];
    const char* verb = kind == 0 ? "reading" : kind == 1 ? "writing" : kind == 8 ? "executing" : "touching";
    std::snprintf(text, size, " %s 0x%08lX", verb, static_cast<unsigned long>(record.ExceptionInformation[1]));
}

/// Follows the chain of frame pointers, which Wine's modules and the project's keep.
LONG WINAPI reportFault(EXCEPTION_POINTERS* fault)
{
    char place[512];
    char access[64];
    const CONTEXT& context = *fault->ContextRecord;
    describe(context.Eip, place, sizeof place);
    describeAccess(*fault->ExceptionRecord, access, sizeof access);
    std::fprintf(stderr, "Fault 0x%08lX at %s%s\n", static_cast<unsigned long>(fault->ExceptionRecord->ExceptionCode),
                 place, access);
    std::uintptr_t frame = context.Ebp;
    for (int depth = 0; depth < kMostFrames; ++depth) {
        std::uintptr_t caller = 0;
        std::uintptr_t returnAddress = 0;
        if (!peek(frame, caller) || !peek(frame + sizeof caller, returnAddress) || returnAddress == 0)
            break;
        describe(returnAddress, place, sizeof place);
        std::fprintf(stderr, "  called from %s\n", place);
        if (caller <= frame)
            break;
        frame = caller;
    }
    std::fflush(stderr);
    return previousFilter ? previousFilter(fault) : EXCEPTION_CONTINUE_SEARCH;
}

[[maybe_unused]] const bool installed = [] {
    previousFilter = SetUnhandledExceptionFilter(reportFault);
    return true;
}();

} // namespace

#endif

#include "plugin/hdr/acceleration.h"

#include "common/status.h"
#include "plugin/hdr/device_memory.h"
#include "plugin/platform/files.h"
#include "plugin/platform/module.h"

#include <cstdlib>

namespace qv::plugin {
namespace {

/// Holds each thread's DriverChannel. A thread_local would leave a destructor behind in every thread when the module
/// is unloaded.
class ThreadSlot {
public:
    ~ThreadSlot() { TlsFree(index_); }

    DriverChannel* get() const { return static_cast<DriverChannel*>(TlsGetValue(index_)); }
    void set(DriverChannel* driver) { TlsSetValue(index_, driver); }

private:
    DWORD index_ = TlsAlloc();
};

ThreadSlot driverOfThread;

/// One acceleration handle.
struct CAccAPI {
    DriverChannel driver;
    std::uint32_t handle = 0;

    /// Every call but the first begins with the handle.
    template <typename... Words>
    qv_status call(const DriverItem& item, Words... words) const
    {
        return operationStatusOf(driver.call(item, std::array{handle, words...}));
    }
};

CAccAPI& accOf(void* acc)
{
    return *static_cast<CAccAPI*>(acc);
}

/// The handle, the program's size, the program and a word of zeros, in a block that the pipe frees.
void* makeProgramRecord(const CAccAPI& acc, Bytes program, std::uint32_t* length)
{
    const std::array<std::uint32_t, 2> head{acc.handle, program.size()};
    *length = sizeof head + program.size() + sizeof(std::uint32_t);
    auto* record = static_cast<std::uint8_t*>(std::calloc(*length, 1));
    if (record) {
        std::memcpy(record, head.data(), sizeof head);
        std::copy(program.begin(), program.end(), record + sizeof head);
    }
    return record;
}

void* AccCreate()
{
    const DriverChannel* driver = driverOfThread.get();
    return driver ? new (std::nothrow) CAccAPI{*driver} : nullptr;
}

std::int32_t AccQuery(void* acc)
{
    std::uint32_t handle = 0;
    const HRESULT result = accOf(acc).driver.call(method::kObtainAcceleration, handle);
    accOf(acc).handle = result == S_OK ? handle : 0;
    return operationStatusOf(result);
}

void* AccLoadProgramFile(void* acc, const char* path, std::uint32_t* length)
{
    if (!path)
        return nullptr;
    return guardedOr(nullptr, [&]() -> void* {
        const UniqueHandle file = openForReading(widen(path).c_str());
        std::vector<std::uint8_t> program;
        // The ISP would run the part of a program that came, as if it were the whole.
        if (!file || FAILED(readWholeFile(file.get(), program, ShortRead::Refused)))
            return nullptr;
        return makeProgramRecord(accOf(acc), program, length);
    });
}

void* AccLoadProgramResource(void* acc, std::uint32_t index, std::uint32_t* length)
{
    constexpr std::uint32_t kFirstResource = 300;
    if (index < QV_IPF_PROGRAM_DEGHOST || index > QV_IPF_PROGRAM_POSTPROC)
        return nullptr;

    const HMODULE module = moduleHandle();
    const HRSRC resource =
        FindResourceW(module, MAKEINTRESOURCEW(kFirstResource + index - QV_IPF_PROGRAM_DEGHOST), L"BINARY");
    if (!resource)
        return nullptr;
    const HGLOBAL loaded = LoadResource(module, resource);
    const void* bytes = loaded ? LockResource(loaded) : nullptr;
    const DWORD size = bytes ? SizeofResource(module, resource) : 0;
    return size == 0 ? nullptr : makeProgramRecord(accOf(acc), bytesAt(bytes, size), length);
}

std::int32_t AccSendProgram(void* acc, void* record, std::uint32_t length)
{
    std::memcpy(record, &accOf(acc).handle, sizeof(std::uint32_t));
    return operationStatusOf(
        accOf(acc).driver.callBytes(method::kLoadProgram, {static_cast<std::uint8_t*>(record), length}));
}

std::int32_t AccBindBuffer(void* acc, std::uint32_t deviceAddress, std::uint32_t direction, std::uint32_t size)
{
    return accOf(acc).call(method::kBindBuffer, size, direction, deviceAddress);
}

std::int32_t AccStart(void* acc, std::uint32_t value)
{
    return accOf(acc).call(method::kRunProgram, value);
}

std::int32_t AccRelease(void* acc)
{
    const std::unique_ptr<CAccAPI> owned(&accOf(acc));
    return owned->call(method::kReleaseAcceleration);
}

constexpr qv_ipf_acc_ops kOperations{
    nullptr,        AccCreate,     AccQuery, AccLoadProgramFile, AccLoadProgramResource,
    AccSendProgram, AccBindBuffer, AccStart, AccRelease};

} // namespace

AccelerationScope::AccelerationScope(DriverChannel driver) : driver_(driver)
{
    driverOfThread.set(&driver_);
}

AccelerationScope::~AccelerationScope()
{
    driverOfThread.set(nullptr);
}

const qv_ipf_acc_ops& AccelerationScope::operations() const
{
    return kOperations;
}

} // namespace qv::plugin

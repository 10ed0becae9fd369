#include "plugin/hdr/device_memory.h"

#include "plugin/platform/trace.h"

#include <new>

namespace qv::plugin {
namespace {

bool isWritable(const void* start, std::size_t size)
{
    constexpr DWORD kWritable = PAGE_READWRITE | PAGE_EXECUTE_READWRITE;
    const auto first = reinterpret_cast<std::uintptr_t>(start);
    const std::uint64_t end = std::uint64_t{first} + size;
    for (std::uint64_t next = first; next < end;) {
        MEMORY_BASIC_INFORMATION region;
        if (next > UINTPTR_MAX ||
            !VirtualQuery(reinterpret_cast<const void*>(static_cast<std::uintptr_t>(next)), &region, sizeof region) ||
            region.State != MEM_COMMIT || !(region.Protect & kWritable) || (region.Protect & PAGE_GUARD))
            return false;
        next = std::uint64_t{reinterpret_cast<std::uintptr_t>(region.BaseAddress)} + region.RegionSize;
    }
    return true;
}

CAdvCIISP& memoryOf(void* context)
{
    return *static_cast<CAdvCIISP*>(context);
}

BufferHandle* handleOf(void* buffer)
{
    return static_cast<BufferHandle*>(buffer);
}

} // namespace

bool BufferHandle::holds(std::uint32_t bytes) const
{
    return size >= bytes && deviceAddress != 0 && isWritable(userAddress, bytes);
}

BufferHandle* CAdvCIISP::DevMemAlloc(std::uint32_t size)
{
    std::unique_ptr<BufferHandle> buffer(size != 0 ? new (std::nothrow) BufferHandle{size} : nullptr);
    if (!buffer || driver_.call(method::kAllocateBuffer, *buffer) != S_OK)
        return nullptr;
    if (buffer->holds(size))
        return buffer.release();

    traceFailure("HDR: the driver's buffer does not hold %u bytes", size);
    DevMemRelease(buffer.release());
    return nullptr;
}

qv_status CAdvCIISP::DevMemRelease(BufferHandle* buffer)
{
    const std::unique_ptr<BufferHandle> owned(buffer);
    return owned ? operationStatusOf(driver_.call(method::kReleaseBuffer, *owned)) : QV_OK;
}

qv_ipf_devmem_ops CAdvCIISP::operations()
{
    return {
        .context = this,
        .allocate = [](void* context, std::uint32_t size) -> void* { return memoryOf(context).DevMemAlloc(size); },
        .release = [](void* context, void* buffer) -> std::int32_t {
            return memoryOf(context).DevMemRelease(handleOf(buffer));
        },
        .user_address = [](void*, void* buffer) { return buffer ? handleOf(buffer)->userAddress : nullptr; },
        .device_address = [](void*, void* buffer) { return buffer ? handleOf(buffer)->deviceAddress : 0; },
        .set_value = [](void* context) -> std::int32_t {
            if (context)
                memoryOf(context).driver_.call(method::kSetAccelerationValue, std::uint32_t{0});
            return QV_OK;
        },
    };
}

} // namespace qv::plugin

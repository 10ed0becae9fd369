/*
 * Adapts an Accelerator to tables of plain C functions. The memory functions receive the
 * accelerator as their context, while create has none and takes it from `newest`; from then on the
 * handle carries its own reference. A handle goes through create, query, send, bindBuffer, start
 * and releaseHandle, where query is what gives it a channel. Successes and failures cross the
 * boundary as 0 and kRefused, or as a pointer and null.
 */
#include "sim/hdr/operation_tables.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>

namespace sim {
namespace {

constexpr std::int32_t kRefused = 16;

Accelerator* newest = nullptr;
int handleCount = 0;

// Keeps the accelerator it was created with, even if newer tables appear later. Channel 0 means
// that query has not succeeded, and loads, binds and starts on it are recorded as violations.
struct Handle {
    Accelerator& accelerator;
    std::uint32_t channel = 0;
};

std::int32_t resultOf(bool succeeded)
{
    return succeeded ? 0 : kRefused;
}

void* allocate(void* context, std::uint32_t size)
{
    // A size of 0 returns null without reaching the accelerator, so it counts as no call and no
    // violation. The returned handle is a heap copy of the descriptor, which release deletes.
    const auto buffer = size > 0 ? static_cast<Accelerator*>(context)->allocate(size) : std::nullopt;
    return buffer ? new DeviceBuffer(*buffer) : nullptr;
}

std::int32_t release(void* context, void* handle)
{
    // Owning the handle here frees it even when the release is refused. A null handle succeeds and
    // counts as no call.
    const std::unique_ptr<DeviceBuffer> buffer(static_cast<DeviceBuffer*>(handle));
    return resultOf(!buffer || static_cast<Accelerator*>(context)->release(buffer->address));
}

void* userAddress(void*, void* handle)
{
    return handle ? static_cast<DeviceBuffer*>(handle)->host : nullptr;
}

std::uint32_t deviceAddress(void*, void* handle)
{
    return handle ? static_cast<DeviceBuffer*>(handle)->address : 0;
}

void* create()
{
    // Needs a live OperationTables, as `newest` is null without one.
    if (!newest->admitCall())
        return nullptr;
    ++handleCount;
    return new Handle{*newest};
}

std::int32_t query(void* acc)
{
    auto& handle = *static_cast<Handle*>(acc);
    handle.channel = handle.accelerator.openChannel().value_or(0);
    return resultOf(handle.channel != 0);
}

/// There are no files: a path is its own firmware image.
void* loadFile(void* acc, const char* path, std::uint32_t* size)
{
    if (!static_cast<Handle*>(acc)->accelerator.admitCall())
        return nullptr;
    *size = static_cast<std::uint32_t>(std::strlen(path) + 1);
    // The size includes the closing zero. The block comes from malloc, so it has to be given back
    // with free.
    void* const block = std::malloc(*size);
    return block ? std::memcpy(block, path, *size) : nullptr;
}

void* loadResource(void* acc, std::uint32_t index, std::uint32_t* size)
{
    // Checked before the cast because nameOf indexes its array without a check. Such a request
    // counts as no call.
    if (index < 1 || index > 5)
        return nullptr;
    return loadFile(acc, std::string(nameOf(static_cast<HdrProgram>(index))).c_str(), size);
}

std::int32_t send(void* acc, void* block, std::uint32_t size)
{
    auto& handle = *static_cast<Handle*>(acc);
    return resultOf(handle.accelerator.loadProgram(handle.channel, {static_cast<const std::uint8_t*>(block), size}));
}

std::int32_t bindBuffer(void* acc, std::uint32_t address, std::uint32_t direction, std::uint32_t size)
{
    auto& handle = *static_cast<Handle*>(acc);
    return resultOf(handle.accelerator.bind(handle.channel, address, direction, size));
}

std::int32_t start(void* acc, std::uint32_t value)
{
    auto& handle = *static_cast<Handle*>(acc);
    return resultOf(handle.accelerator.start(handle.channel, value));
}

std::int32_t releaseHandle(void* acc)
{
    const std::unique_ptr<Handle> handle(static_cast<Handle*>(acc));
    // Counted down whether or not the channel closes without error, since the handle is gone
    // either way.
    --handleCount;
    return resultOf(handle->accelerator.closeChannel(handle->channel));
}

} // namespace

// Remembers the previous accelerator so that the destructor can restore it. Nested tables must
// therefore be destroyed in the reverse order of their creation.
OperationTables::OperationTables(Accelerator& accelerator)
    : accelerator_(accelerator),
      previous_(std::exchange(newest, &accelerator)), devmem_{&accelerator,  allocate,
                                                              release,       userAddress,
                                                              deviceAddress, [](void*) { return std::int32_t{0}; }}
{
}

OperationTables::~OperationTables()
{
    newest = previous_;
}

const qv_ipf_acc_ops* OperationTables::acc() const
{
    static constexpr qv_ipf_acc_ops kOps = {nullptr, create,     query, loadFile,     loadResource,
                                            send,    bindBuffer, start, releaseHandle};
    return &kOps;
}

qv_ipf_device_frame OperationTables::makeFrame(int width, int height, std::span<const std::uint8_t> pixels)
{
    // Goes to the memory directly, so it throws instead of returning empty. If fewer pixels are
    // given, the rest keeps the fill of a new buffer.
    const DeviceBuffer buffer = accelerator_.memory().allocate(width * height * 3 / 2);
    std::copy_n(pixels.begin(), std::min<std::size_t>(pixels.size(), buffer.size), buffer.host);
    const qv_frame_descr frame = {buffer.host, buffer.size, width, height, QV_FRAME_NV12, width, 0};
    return {buffer.host, buffer.address, buffer.size, nullptr, frame};
}

int OperationTables::liveHandles()
{
    return handleCount;
}

} // namespace sim

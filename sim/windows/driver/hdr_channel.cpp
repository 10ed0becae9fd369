#include "sim/windows/driver/hdr_channel.h"

#include <algorithm>

namespace sim {
namespace {

std::uint32_t addressOf(const void* pointer)
{
    return reinterpret_cast<std::uintptr_t>(pointer);
}

HRESULT resultOf(bool succeeded)
{
    return succeeded ? S_OK : kDeviceFailure;
}

} // namespace

// ---- The frames

HRESULT HdrChannel::wantsInputs(Exchange& call)
{
    require(call.word(0) == 1, "the question about the inputs is not 1");
    return call.answer(ByteWriter().u32(1));
}

HRESULT HdrChannel::registerInputs(Exchange& call)
{
    auto inputs = valueAt<Inputs>(call.data, 0);
    for (const std::uint32_t handle : inputs.handles)
        require(buffers_.contains(handle) && buffers_[handle].size >= inputs.frameBytes, "an input is no buffer");
    // The inputs of a YUY2 pin are packed, whatever the pin's stride.
    if (std::int64_t{inputs.stride} * inputs.height * 3 / 2 > inputs.frameBytes)
        inputs.stride = inputs.width;
    require(std::int64_t{inputs.stride} * inputs.height * 3 / 2 <= inputs.frameBytes, "the inputs are too short");
    inputs_ = inputs;
    return S_OK;
}

bool HdrChannel::deliver(std::size_t index, const Nv12& picture)
{
    if (!inputs_ || picture.width != inputs_->width || picture.height != inputs_->height)
        return false;
    const auto buffer = buffers_.find(inputs_->handles.at(index));
    if (buffer == buffers_.end())
        return false;
    picture.copyTo(buffer->second.host, inputs_->stride);
    return true;
}

HRESULT HdrChannel::obtainOutput(Exchange& call)
{
    if (!inputs_ || outputHandle_)
        return HRESULT_FROM_WIN32(ERROR_NOT_READY);
    outputHandle_ = addressOf(call.data.data());
    return issue(call, accelerator.memory().allocate(inputs_->frameBytes));
}

HRESULT HdrChannel::reportResult(Exchange& call)
{
    if (!inputs_)
        return HRESULT_FROM_WIN32(ERROR_NOT_READY);
    const std::uint32_t handle = call.word(2);
    require(call.word(0) == 1 && buffers_.contains(handle), "the result is no buffer");
    require(call.word(1) != 0 || handle == outputHandle_, "a result outside the output buffer needs the copy flag");
    require(buffers_[handle].size >= inputs_->frameBytes, "the result is too short");
    result_ = {.picture = Nv12::copyFrom(buffers_[handle].host, inputs_->width, inputs_->height, inputs_->stride),
               .mustCopy = call.word(1) != 0,
               .merged = std::ranges::count(inputs_->handles, handle) == 0};
    return S_OK;
}

HRESULT HdrChannel::end(Exchange& call)
{
    require(call.word(0) == 1, "the end of a capture is not 1");
    inputs_.reset();
    return S_OK;
}

std::optional<HdrChannel::Result> HdrChannel::endCapture()
{
    if (const auto handle = std::exchange(outputHandle_, std::nullopt)) {
        accelerator.memory().release(buffers_.at(*handle).address);
        buffers_.erase(*handle);
    }
    inputs_.reset();
    return std::exchange(result_, std::nullopt);
}

// ---- The accelerator

HRESULT HdrChannel::issue(Exchange& call, const DeviceBuffer& buffer)
{
    require(buffers_.emplace(addressOf(call.data.data()), buffer).second, "a handle names two buffers");
    return call.answer(ByteWriter().u32s({buffer.size, addressOf(buffer.host), buffer.address}));
}

HRESULT HdrChannel::allocate(Exchange& call)
{
    const auto buffer = accelerator.allocate(call.word(0));
    return buffer ? issue(call, *buffer) : E_OUTOFMEMORY;
}

HRESULT HdrChannel::release(Exchange& call)
{
    const auto buffer = buffers_.extract(addressOf(call.data.data()));
    require(!buffer.empty(), "an unknown buffer was released");
    return resultOf(accelerator.release(buffer.mapped().address));
}

HRESULT HdrChannel::openChannel(Exchange& call)
{
    const auto channel = accelerator.openChannel();
    return channel ? call.answer(ByteWriter().u32(*channel)) : kDeviceFailure;
}

HRESULT HdrChannel::loadProgram(Exchange& call)
{
    require(call.data.size() == std::uint64_t{call.word(1)} + 12, "a program record of another size");
    return resultOf(accelerator.loadProgram(call.word(0), call.data.subspan(8, call.word(1))));
}

HRESULT HdrChannel::bind(Exchange& call)
{
    return resultOf(accelerator.bind(call.word(0), call.word(3), call.word(2), call.word(1)));
}

HRESULT HdrChannel::run(Exchange& call)
{
    return resultOf(accelerator.start(call.word(0), call.word(1)));
}

HRESULT HdrChannel::closeChannel(Exchange& call)
{
    return resultOf(accelerator.closeChannel(call.word(0)));
}

} // namespace sim

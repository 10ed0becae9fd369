#include "ipf/isp_channel.h"

#include "ipf/require.h"

#include <cstdint>
#include <cstdlib>
#include <utility>

namespace qv::ipf {

IspChannel::IspChannel(const qv_ipf_acc_ops& ops) : ops_(ops), handle_(ops.create())
{
    require(handle_, QV_ERR_GENERAL);
}

IspChannel::~IspChannel()
{
    if (handle_)
        ops_.release(handle_);
}

bool IspChannel::isReady()
{
    return ops_.query(handle_) == 0;
}

void IspChannel::sendProgram(const qv_ipf_engine_descr& engine)
{
    std::uint32_t size = 0;
    void* const block = engine.program_file ? ops_.load_program_file(handle_, engine.program_file, &size)
                                            : ops_.load_program_resource(handle_, engine.program_index, &size);
    const bool sent = block && size > 0 && ops_.send_program(handle_, block, size) == 0;
    std::free(block);
    require(sent, QV_ERR_GENERAL);
}

void IspChannel::bind(std::span<const qv_ipf_buffer_container> containers)
{
    for (const qv_ipf_buffer_container& container : containers) {
        if (container.kind != QV_IPF_KIND_DEVICE_READ && container.kind != QV_IPF_KIND_DEVICE_WRITE)
            continue;
        require(container.header);
        const auto& buffer = *static_cast<const qv_ipf_device_frame*>(container.header);
        const auto direction = container.kind == QV_IPF_KIND_DEVICE_READ ? QV_IPF_BIND_READ : QV_IPF_BIND_WRITE;
        require(ops_.bind_buffer(handle_, buffer.device_address, direction, buffer.size) == 0, QV_ERR_GENERAL);
    }
}

void IspChannel::start()
{
    require(ops_.start(handle_, 1) == 0, QV_ERR_GENERAL);
}

void IspChannel::close()
{
    require(ops_.release(std::exchange(handle_, nullptr)) == 0, QV_ERR_GENERAL);
}

} // namespace qv::ipf

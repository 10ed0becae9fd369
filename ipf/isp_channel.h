// One use of the ISP's acceleration channel. Each step throws QV_ERR_GENERAL when the channel refuses, and the handle
// is released on every path.
#pragma once

#include <qv/ipf.h>

#include <span>

namespace qv::ipf {

class IspChannel {
public:
    explicit IspChannel(const qv_ipf_acc_ops& ops);
    IspChannel(const IspChannel&) = delete;
    IspChannel& operator=(const IspChannel&) = delete;
    ~IspChannel();

    bool isReady();
    void sendProgram(const qv_ipf_engine_descr& engine);
    /// Binds those of the containers whose kind asks for it.
    void bind(std::span<const qv_ipf_buffer_container> containers);
    void start();
    void close();

private:
    const qv_ipf_acc_ops& ops_;
    void* handle_;
};

} // namespace qv::ipf

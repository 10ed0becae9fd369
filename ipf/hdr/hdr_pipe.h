// The HDR pipe merges three exposures of one scene.
//
// Exposure tables bring the frames onto one scale of brightness, the ISP builds pyramids from them, and the host finds
// how the camera moved. The ISP then warps the outer frames onto the reference, maps what moved in the scene, blends
// the frames and restores the contrast.
#pragma once

#include "ipf/hdr/engines.h"

struct qv_ipf_hdr_pipe {
public:
    /// Throws qv::Error for frames that the stages cannot take.
    qv_ipf_hdr_pipe(const qv_ipf_device_frame* const inputs[], const qv_ipf_device_frame* output,
                    const qv_ipf_acc_ops* acc, const qv_ipf_devmem_ops* devmem, qv::hdr::Registration registration);
    qv_ipf_hdr_pipe(const qv_ipf_hdr_pipe&) = delete;
    qv_ipf_hdr_pipe& operator=(const qv_ipf_hdr_pipe&) = delete;

    qv_ipf_pipe* pipe() const { return pipe_.get(); }

private:
    qv::ipf::ListPtr inputList();

    // What the pipe's input list points to.
    std::array<qv_ipf_device_frame, qv::hdr::kFrameCount> frames_{};
    qv_ipf_device_frame output_{};
    std::array<std::int32_t, 2> outerFrameIndices_ = {0, qv::hdr::kFrameCount - 1};
    std::uint64_t valueHeader_ = 0;

    qv::ipf::PipePtr pipe_;
};

// One HDR capture on the simulated ISP.
#pragma once

#include "sim/hdr/bracket.h"
#include "sim/hdr/operation_tables.h"

#include <gtest/gtest.h>

namespace qv::test {

using Pixels = std::vector<std::uint8_t>;
using Shots = std::array<sim::Shot, 3>;

// Each shot has four times the exposure of the one before, with the middle one at 1.
constexpr Shots kSteadyShots = {{{.exposure = 0.25}, {.exposure = 1}, {.exposure = 4}}};

inline Pixels pixelsOf(const qv_ipf_device_frame& buffer)
{
    const auto* first = static_cast<const std::uint8_t*>(buffer.user_address);
    return {first, first + buffer.size};
}

// The order of the members matters: the tables are built on the ISP, and the frames come from the
// tables. The inputs point to this object's own frames, so a copy would still refer to the first
// object.
struct Capture {
    sim::Accelerator isp;
    sim::OperationTables tables{isp};
    std::array<qv_ipf_device_frame, 3> frames;
    const qv_ipf_device_frame* inputs[3] = {&frames[0], &frames[1], &frames[2]};
    qv_ipf_device_frame output;

    /// Flat frames.
    Capture(int width, int height) : output(tables.makeFrame(width, height))
    {
        for (qv_ipf_device_frame& frame : frames)
            frame = tables.makeFrame(width, height);
    }

    Capture(int width, int height, const Shots& shots) : output(tables.makeFrame(width, height))
    {
        for (std::size_t index = 0; index < frames.size(); ++index)
            frames[index] = tables.makeFrame(width, height, sim::renderShot(shots[index], width, height));
    }

    qv_status run() { return finish(create()); }

    // The status is dropped, so a refused creation shows as a null pipe, which finish passes on as
    // it is.
    qv_ipf_hdr_pipe* create()
    {
        qv_ipf_hdr_pipe* pipe = nullptr;
        qv_ipf_pipes_hdr_create(&pipe, inputs, &output, tables.acc(), nullptr, tables.devmem());
        return pipe;
    }

    /// Whatever the result, the pipe must have kept to the device's rules and left nothing behind.
    qv_status finish(qv_ipf_hdr_pipe* pipe)
    {
        qv_ipf_pipes_hdr_configure(pipe);
        // Starts at 1 so that the check for 0 below proves that execute wrote it.
        std::uint32_t result = 1;
        const qv_status status = qv_ipf_pipes_hdr_execute(pipe, &result);
        qv_ipf_pipes_hdr_destroy(pipe);
        EXPECT_EQ(result, 0U);
        EXPECT_EQ(isp.violations(), std::vector<std::string>());
        // The three inputs and the output still belong to this object, so four buffers must remain
        // once the pipe is destroyed.
        EXPECT_EQ(isp.liveBuffers(), frames.size() + 1);
        EXPECT_EQ(isp.openChannels(), 0U);
        EXPECT_EQ(sim::OperationTables::liveHandles(), 0);
        return status;
    }
};

} // namespace qv::test

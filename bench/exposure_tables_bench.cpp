// The exposure tables of a 1080p bracket, beside the least that they could cost: counting each pixel once.
#include "bench/figures.h"
#include "ipf/hdr/engines.h"
#include "ipf/pipe_builder.h"
#include "sim/hdr/bracket.h"

#include <array>
#include <vector>

namespace {

using namespace qv;

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

std::array<std::vector<std::uint8_t>, 3>& bracket()
{
    // Rendered on the first call and kept, so both contenders read the same pixels. Each of them
    // calls bracket() before its timed loop, which keeps the rendering out of the times.
    static std::array frames = {sim::renderShot({.exposure = 0.25, .noise = 2}, kWidth, kHeight),
                                sim::renderShot({.exposure = 1, .noise = 2}, kWidth, kHeight),
                                sim::renderShot({.exposure = 4, .noise = 2}, kWidth, kHeight)};
    return frames;
}

/// The first two engines of the HDR pipe.
ipf::PipePtr exposurePipe(std::array<qv_frame_descr, 3>& frames)
{
    std::vector shapes(frames.size(),
                       qv_ipf_container_descr{.kind = QV_IPF_KIND_FRAME, .header_size = sizeof(qv_frame_descr)});
    const qv_ipf_descr_list descriptors = {shapes.data(), 3};
    ipf::ListPtr inputs(qv_ipf_buffer_list_create(&descriptors));
    for (std::size_t index = 0; index < frames.size(); ++index)
        qv_ipf_bufffer_container_from_frame(&inputs->items[index], &frames[index]);

    // The builder takes over the list here, so the containers must have been filled from the
    // frames before this line.
    ipf::PipeBuilder builder("tables", 2, std::move(inputs));
    const ipf::Node in = builder.input();
    const ipf::Node state = builder.add(hdr::makeStateEngine(), {in[0], in[1], in[2]});
    // This engine reads state[0], the first output of the engine above, so the state engine has to
    // be added first.
    builder.add(hdr::makeExposureEngine(), {in[0], in[1], in[2], state[0]});
    return builder.finish({in[0]});
}

void exposureTables(benchmark::State& state)
{
    std::array<qv_frame_descr, 3> frames;
    // An NV12 frame takes one and a half bytes a pixel: 2,073,600 of luma and half as many of
    // chroma, 3,110,400 in all.
    for (std::size_t index = 0; index < frames.size(); ++index)
        frames[index] = {bracket()[index].data(), kWidth * kHeight * 3 / 2, kWidth, kHeight, QV_FRAME_NV12, kWidth, 0};
    // The pipe is built, initialised and destroyed inside the loop, so the figure covers those
    // costs as well as the tables.
    for (auto _ : state) {
        const ipf::PipePtr pipe = exposurePipe(frames);
        qv_ipf_buffer_list* results = nullptr;
        qv_ipf_pipe_init_engines(pipe.get());
        if (qv_ipf_pipe_execute_engines(pipe.get(), &results) != QV_OK)
            state.SkipWithError("the pipe failed");
    }
}

void plainHistograms(benchmark::State& state)
{
    const auto& frames = bracket();
    for (auto _ : state) {
        for (const auto& frame : frames) {
            std::array<std::uint32_t, 256> counts{};
            // The bound stops at the end of the luma plane, which comes first in NV12, so chroma
            // bytes are not counted.
            for (int i = 0; i < kWidth * kHeight; ++i)
                ++counts[frame[i]];
            benchmark::DoNotOptimize(counts);
        }
    }
}

const bench::Figure figure("Exposure tables of three 1080p frames", exposureTables, "plain histograms", plainHistograms,
                           2);

} // namespace

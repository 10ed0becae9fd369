// The input gives the size of three frames, how each is shifted, and a tile of pixels that fills them. Whatever they
// show, the exported pipe must deliver a picture, keep to the device's rules and leave nothing behind.
#include "sim/hdr/operation_tables.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdlib>

namespace {

struct Layout {
    int width;
    int height;
    int tileWidth;
    int zoomShift; ///< a byte of the tile covers 2^zoomShift pixels each way
};

Layout readLayout(FuzzedDataProvider& input)
{
    // Long and thin frames have many levels for few pixels.
    constexpr int kMostPixels = 24000;
    const int width = 2 * input.ConsumeIntegralInRange(1, 600);
    const int height = 2 * input.ConsumeIntegralInRange(1, kMostPixels / width / 2);
    return {width, height, input.ConsumeIntegralInRange(1, 64), input.ConsumeIntegralInRange(0, 5)};
}

/// Coverage of this loop would only slow the fuzzer down.
[[clang::no_sanitize("coverage")]] void paint(qv_ipf_device_frame& frame, const Layout& layout,
                                              const std::vector<std::uint8_t>& tile, int shiftX, int shiftY)
{
    auto* pixel = static_cast<std::uint8_t*>(frame.user_address);
    for (int y = shiftY; y < shiftY + layout.height * 3 / 2; ++y) {
        for (int x = shiftX; x < shiftX + layout.width; ++x)
            *pixel++ = tile[((y >> layout.zoomShift) * layout.tileWidth + (x >> layout.zoomShift)) % tile.size()];
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    const Layout layout = readLayout(input);
    sim::Accelerator isp;
    sim::OperationTables tables(isp);
    const qv_ipf_device_frame output = tables.makeFrame(layout.width, layout.height);
    qv_ipf_device_frame frames[3];
    std::vector<std::uint8_t> tile = {0};
    for (qv_ipf_device_frame& frame : frames) {
        const int shiftX = input.ConsumeIntegralInRange(0, 15);
        const int shiftY = input.ConsumeIntegralInRange(0, 15);
        if (const auto own = input.ConsumeBytes<std::uint8_t>(input.ConsumeIntegral<std::uint8_t>()); !own.empty())
            tile = own;
        frame = tables.makeFrame(layout.width, layout.height);
        paint(frame, layout, tile, shiftX, shiftY);
    }

    const qv_ipf_device_frame* const inputs[] = {&frames[0], &frames[1], &frames[2]};
    qv_ipf_hdr_pipe* pipe = nullptr;
    if (qv_ipf_pipes_hdr_create(&pipe, inputs, &output, tables.acc(), nullptr, tables.devmem()) != QV_OK)
        return 0;
    std::uint32_t result = 0;
    const bool delivered =
        qv_ipf_pipes_hdr_configure(pipe) == QV_OK && qv_ipf_pipes_hdr_execute(pipe, &result) == QV_OK;
    qv_ipf_pipes_hdr_destroy(pipe);
    if (!delivered || !isp.violations().empty() || isp.liveBuffers() != std::size(frames) + 1 ||
        isp.openChannels() != 0)
        std::abort();
    return 0;
}

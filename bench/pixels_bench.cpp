// The plug-in's own pixel loops, against libyuv.
#include "bench/figures.h"
#include "plugin/streams/portable/downscale.h"
#include "plugin/streams/portable/pixels.h"
#include "sim/support/random.h"

#include <libyuv.h>

#include <vector>

namespace {

using namespace qv::plugin;

std::vector<std::uint8_t> noise(int size)
{
    sim::Random random(1);
    std::vector<std::uint8_t> bytes(size);
    for (std::uint8_t& byte : bytes)
        byte = static_cast<std::uint8_t>(random.bits());
    return bytes;
}

/// Times `convert(source, destination)`.
template <typename Convert>
bench::Body timed(int sourceBytes, Convert convert)
{
    return [=](benchmark::State& state) {
        const std::vector<std::uint8_t> source = noise(sourceBytes);
        std::vector<std::uint8_t> destination(sourceBytes);
        for (auto _ : state) {
            convert(source.data(), destination.data());
            benchmark::ClobberMemory();
        }
    };
}

bench::Figure downscale(int edge)
{
    constexpr int kWidth = 3264;
    constexpr int kHeight = 2432;
    constexpr int kBytes = kWidth * kHeight * 3 / 2;
    const auto ours = [=](const std::uint8_t* source, std::uint8_t* destination) {
        DownscaleBox({DownscaleLayout::SemiPlanar420, edge / 2, source, destination, kWidth, kHeight, kWidth});
    };
    const auto peer = [=](const std::uint8_t* source, std::uint8_t* destination) {
        const int width = kWidth / edge;
        const int height = kHeight / edge;
        libyuv::NV12Scale(source, kWidth, source + kWidth * kHeight, kWidth, kWidth, kHeight, destination, width,
                          destination + width * height, width, width, height, libyuv::kFilterBox);
    };
    return {"Box downscale of 8 MP NV12 by " + std::to_string(edge), timed(kBytes, ours), "libyuv NV12Scale",
            timed(kBytes, peer), 1.0};
}

bench::Figure conversion()
{
    constexpr int kWidth = 1920;
    constexpr int kHeight = 1080;
    constexpr int kBytes = 2 * kWidth * kHeight;
    const auto ours = [](const std::uint8_t* source, std::uint8_t* destination) {
        ConvertYuy2ToNv12(destination, kWidth, source, 2 * kWidth, kWidth, kHeight);
    };
    const auto peer = [](const std::uint8_t* source, std::uint8_t* destination) {
        libyuv::YUY2ToNV12(source, 2 * kWidth, destination, kWidth, destination + kWidth * kHeight, kWidth, kWidth,
                           kHeight);
    };
    return {"YUY2 to NV12 at 1080p", timed(kBytes, ours), "libyuv YUY2ToNV12", timed(kBytes, peer), 1.5};
}

const bench::Figure kFigures[] = {downscale(2), downscale(4), downscale(8), downscale(16), conversion()};

} // namespace

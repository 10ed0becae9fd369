// The plug-in's own pixel loops, against libyuv.
#include "bench/figures.h"
#include "plugin/streams/portable/downscale.h"
#include "plugin/streams/portable/pixels.h"
#include "sim/support/random.h"

#include <libyuv.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

using namespace qv::plugin;

std::vector<std::uint8_t> noise(int size)
{
    // A fixed seed, so the bytes are the same from run to run.
    sim::Random random(1);
    std::vector<std::uint8_t> bytes(size);
    for (std::uint8_t& byte : bytes)
        byte = static_cast<std::uint8_t>(random.bits());
    return bytes;
}

constexpr int kStillWidth = 3264;
constexpr int kStillHeight = 2432;
// Both sides are multiples of 32, so even a reduction by 16 leaves whole, even sides: 204 x 152.
constexpr int kStillBytes = kStillWidth * kStillHeight * 3 / 2;

// Every contender works in the same memory, so none is favoured by where its pages lie in the cache.
const std::vector<std::uint8_t> source = noise(kStillBytes);
// As large as the source, which is ample: the largest result is the 1080p NV12 frame, with
// 3,110,400 bytes.
std::vector<std::uint8_t> destination(kStillBytes);

using Convert = std::function<void(const std::uint8_t* from, std::uint8_t* to)>;

bench::Body timed(const Convert& convert)
{
    // Copies `convert`, because the body is stored by the figure and runs long after this call has
    // returned.
    return [=](benchmark::State& state) {
        for (auto _ : state) {
            convert(source.data(), destination.data());
            // Makes the compiler treat the written bytes as used, so that it cannot drop the work.
            benchmark::ClobberMemory();
        }
    };
}

/// How far the destination's chroma lies from the true means of its blocks, at worst.
double worstChromaError(int edge)
{
    const int width = kStillWidth / edge;
    const int height = kStillHeight / edge;
    double worst = 0;
    for (int y = 0; y < height / 2; ++y) {
        for (int x = 0; x < width; ++x) {
            // The chroma plane follows kStillHeight rows of luma, and its two components
            // alternate. With edge 4, x = 5 and y = 1, the block starts in chroma row 4 at byte 5
            // / 2 * 2 * 4 + 1 = 17, the second component of pair 8.
            const std::uint8_t* block = &source[(kStillHeight + y * edge) * kStillWidth + x / 2 * 2 * edge + x % 2];
            int sum = 0;
            for (int sample = 0; sample < edge * edge; ++sample)
                sum += block[sample / edge * kStillWidth + sample % edge * 2];
            worst = std::max(worst, std::abs(destination[(height + y) * width + x] - 1.0 * sum / (edge * edge)));
        }
    }
    return worst;
}

/// The error tells a box filter from one that saves time by leaving samples out.
bench::Body timedWithError(int edge, const Convert& reduce)
{
    return [=](benchmark::State& state) {
        // The error is read right after the timing, while the destination still holds this
        // contender's result. The next contender overwrites it.
        timed(reduce)(state);
        char text[64];
        std::snprintf(text, sizeof text, "chroma error %.1f", worstChromaError(edge));
        state.SetLabel(text);
    };
}

bench::Figure downscale(int edge)
{
    const auto ours = [=](const std::uint8_t* from, std::uint8_t* to) {
        // Takes half the edge: 1 for a reduction by 2, up to 8 for a reduction by 16.
        DownscaleBox({DownscaleLayout::SemiPlanar420, edge / 2, from, to, kStillWidth, kStillHeight, kStillWidth});
    };
    const auto peer = [=](const std::uint8_t* from, std::uint8_t* to) {
        const int width = kStillWidth / edge;
        const int height = kStillHeight / edge;
        libyuv::NV12Scale(from, kStillWidth, from + kStillWidth * kStillHeight, kStillWidth, kStillWidth, kStillHeight,
                          to, width, to + width * height, width, width, height, libyuv::kFilterBox);
    };
    // At a ratio of 1.0, ours has to be at least as fast as libyuv.
    return {"Box downscale of 8 MP NV12 by " + std::to_string(edge), timedWithError(edge, ours), "libyuv NV12Scale",
            timedWithError(edge, peer), 1.0};
}

bench::Figure conversion()
{
    constexpr int kWidth = 1920;
    constexpr int kHeight = 1080;
    const auto ours = [](const std::uint8_t* from, std::uint8_t* to) {
        // YUY2 packs two bytes a pixel, so a source row is 2 * kWidth bytes long, while a luma row
        // of the result has kWidth.
        ConvertYuy2ToNv12(to, kWidth, from, 2 * kWidth, kWidth, kHeight);
    };
    const auto peer = [](const std::uint8_t* from, std::uint8_t* to) {
        libyuv::YUY2ToNV12(from, 2 * kWidth, to, kWidth, to + kWidth * kHeight, kWidth, kWidth, kHeight);
    };
    return {"YUY2 to NV12 at 1080p", timed(ours), "libyuv YUY2ToNV12", timed(peer), 1.5};
}

// The rows are printed in this order. Constructing the array is what registers the runs.
const bench::Figure kFigures[] = {downscale(2), downscale(4), downscale(8), downscale(16), conversion()};

} // namespace

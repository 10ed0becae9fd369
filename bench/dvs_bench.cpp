// A frame of 1080p stabilisation: statistics in, estimation, morph table out.
#include "bench/figures.h"
#include "sim/drawing/motion_targets.h"
#include "tests/dvs/rig.h"

namespace {

using qv::test::DvsRig;

/// Plays the statistics of a few views of natural texture in turn, so that the votes differ from frame to frame.
void frames(benchmark::State& state, int gridSize)
{
    constexpr int kViews = 16;
    DvsRig rig(qv::test::fullHdSetup(4, gridSize));
    const sim::Picture scene = sim::drawClouds(1184, 680, 1);
    const std::span block(rig.statistics->vertical.even_cosine,
                          8 * rig.statistics->grid.row_stride * rig.statistics->grid.stored_rows);
    std::vector<std::vector<std::int32_t>> views;
    for (int view = 0; view < kViews; ++view) {
        const double angle = 2 * std::numbers::pi * view / kViews;
        const auto window =
            sim::MorphGrid::window(16 + 6 * std::sin(2 * angle), 16 + 6 * std::sin(3 * angle), 1152, 648);
        rig.see(sim::warp(scene, window, 1152, 648));
        views.emplace_back(block.begin(), block.end());
    }

    std::size_t frame = 0;
    for ([[maybe_unused]] const auto iteration : state) {
        std::ranges::copy(views[frame++ % kViews], block.begin());
        rig.run();
        DvsRig::printed.clear();
    }
}

const bench::Figure usual(
    "Stabilisation of 1080p at grid 64", [](benchmark::State& state) { frames(state, 64); }, 0.5);

// 5648 samples against 332: n log n allows 25 times the time, where a quadratic sort would need 290.
const bench::Figure fine(
    "Stabilisation of 1080p at grid 16", [](benchmark::State& state) { frames(state, 16); }, "the same at grid 64",
    [](benchmark::State& state) { frames(state, 64); }, 25);

} // namespace

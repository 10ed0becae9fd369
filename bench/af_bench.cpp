// A frame of auto focus on the 80 x 60 grid, with the window sums that it asks of the statistics and its makernote.
#include "bench/figures.h"
#include "tests/af/focus_rig.h"

namespace {

using namespace qv::test;

/// With `searching`, each search is followed by another, and all are learned from.
void focusFrame(benchmark::State& state, bool searching)
{
    RigSetup setup;
    setup.tuning.set(sim::sampleFocusRecord(sim::focus_flag::kDefault | sim::focus_flag::kLearning));
    FocusRig rig(sceneOf(subjectAt(300)), 200, QV_AIQ_FRAME_PREVIEW, setup);
    rig.gridWidth = 80;
    rig.gridHeight = 60;
    rig.focus(30);
    for ([[maybe_unused]] auto iteration : state) {
        state.PauseTiming();
        rig.expose();
        rig.runAe();
        rig.afSettings.restart = searching && rig.concluded();
        state.ResumeTiming();
        benchmark::DoNotOptimize(rig.runAf().status);
    }
}

constexpr double kBudgetMs = 0.1;
const bench::Figure kSearching(
    "Auto focus searching 80x60", [](auto& state) { focusFrame(state, true); }, kBudgetMs);
const bench::Figure kAtRest(
    "Auto focus at rest 80x60", [](auto& state) { focusFrame(state, false); }, kBudgetMs);

} // namespace

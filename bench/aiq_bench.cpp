// One frame of statistics, exposure, white balance, tone curves, scene detection and parameter adaptor, in closed loop
// with the simulated camera and with a makernote. The camera's own time is left out.
#include "bench/figures.h"
#include "sim/tuning/picture_records.h"
#include "tests/aiq/rig.h"

#include <qv/log.h>

namespace {

enum class Load {
    Usual,
    Busiest, ///< near enough for the document and barcode detectors, and the light estimator runs in every frame
};

void frames(benchmark::State& state, int width, int height, Load load)
{
    const qv_log_callbacks silent{};
    qv_log_init(&silent);
    qv::test::RigSetup setup;
    setup.tuning.set(sim::shadingControlRecord(sim::ShadingControl::Estimated));
    if (load == Load::Busiest) {
        constexpr std::size_t kHoldTime = 12;
        setup.tuning.record(0x106).setU16(kHoldTime, 0);
    }
    qv::test::Rig rig(sim::Scene::chart(), setup);
    rig.gridWidth = width;
    rig.gridHeight = height;
    rig.camera.lens.vignetting = true;
    rig.camera.light.kelvin = 4500;
    rig.af = {.status = QV_AIQ_AF_FOCUSED, .distance_mm = load == Load::Busiest ? 150U : 1000U};

    rig.runAe();
    for (int i = 0; i < 60; ++i) {
        rig.expose();
        rig.runAll();
    }
    for ([[maybe_unused]] const auto iteration : state) {
        state.PauseTiming();
        rig.expose();
        state.ResumeTiming();
        rig.report();
        rig.runAll();
    }
    qv_log_deinit();
}

bench::Body framesOf(int width, int height, Load load = Load::Usual)
{
    return [=](benchmark::State& state) { frames(state, width, height, load); };
}

const bench::Figure usual("3A frame 80x60", framesOf(80, 60), 1);
const bench::Figure busiest("3A frame 80x60 with all detectors and the estimator", framesOf(80, 60, Load::Busiest), 1);
const bench::Figure growth("3A frame 150x150", framesOf(150, 150), "the same at 80x60", framesOf(80, 60),
                           150.0 * 150 / (80 * 60));

} // namespace

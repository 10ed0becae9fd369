// A frame's statistics conversion and ISP run, at 80 x 60 cells and with a makernote.
#include "bench/figures.h"
#include "sim/camera/camera.h"
#include "sim/tuning/sample_tuning.h"

#include <qv/cmc.h>
#include <qv/isp.h>
#include <qv/log.h>
#include <qv/mkn.h>

#include <numeric>

namespace {

/// The busiest frame has new shading tables, long curves, and every adjustment in use.
void frames(benchmark::State& state, bool busiest)
{
    // These callbacks are all null, and the log is set up before anything else here that might
    // write to it.
    const qv_log_callbacks silent{};
    qv_log_init(&silent);
    sim::ByteVector aiqb = sim::sampleTuning().aiqb();
    // Refers to the bytes of `aiqb` without owning them, which is why that vector stays alive
    // until the end of the function.
    const qv_data_ref blob{aiqb.data(), static_cast<std::uint32_t>(aiqb.size())};
    qv_cmc_sections* cmc = qv_cmc_parser_init(&blob);
    qv_mkn_buffer* makernote = qv_mkn_init(0, 32768, 65536);
    qv_isp_2_2_context* context = qv_isp_2_2_init(&blob, 150, 150, cmc, makernote);

    sim::Camera camera(sim::Scene::chart());
    // The camera makes one frame, whose cells serve all iterations, so the simulation adds nothing
    // to the time.
    camera.step();
    const qv_isp_2_2_raw_statistics raw{.width = sim::module::kGridWidth,
                                        .height = sim::module::kGridHeight,
                                        .block_shift = sim::module::kCellShift,
                                        .sum_depth = sim::module::kSumDepth,
                                        .cells = camera.statistics().cells.data()};

    const qv_aiq_sensor_crop crop{0, 0, sim::module::kWidth, sim::module::kHeight, 1, 1, 1, 1};
    const qv_aiq_exposure exposure{10000, 3, 1};
    const qv_aiq_awb_output white{0.6f, 0.55f, 0.6f, 0.55f, 5000, 0};
    std::vector<std::uint16_t> curve(1024);
    // An identity ramp from 0 to 1023, shared by both curves of `gbce`.
    std::iota(curve.begin(), curve.end(), 0);
    const qv_aiq_gbce_output gbce{1024, curve.data(), 1024, curve.data()};
    qv_aiq_shading_head head{{}, 1, 17, 13};
    // Four gains for each of the 17 x 13 grid points, 884 in all. The vector must match the sizes
    // in `head`, since the shading structure holds bare pointers.
    std::vector<std::uint16_t> gains(4 * head.width * head.height, 5000);
    qv_aiq_shading shading{&head, nullptr, gains.data()};
    sim::ColourMatrix matrix = sim::sensorToSrgb(5000);
    std::array<std::uint16_t, 4> black{16384, 16384, 16384, 16384};
    // The usual frame passes no shading table at all; the busiest passes the same one in every
    // iteration. `input` reaches this and the other structures by pointer, so they have to outlive
    // the loop.
    const qv_aiq_pa_output adapted{busiest ? &shading : nullptr, matrix.data(), black.data(), 1.05f, 0.5f};
    qv_isp_2_2_frame_input input{QV_AIQ_FRAME_PREVIEW, &crop, &exposure, &white, &gbce, &adapted, !busiest};
    input.denoise_mode = input.sharpen_mode = QV_ISP_FILTER_FULL;
    input.brightness = input.contrast = input.hue = input.saturation = busiest ? 20 : 0;

    for ([[maybe_unused]] const auto iteration : state) {
        qv_aiq_color_grid* colour = nullptr;
        qv_aiq_focus_grid* focus = nullptr;
        qv_data_ref table{};
        // The conversion comes first, and if it is refused the run is not attempted. Either
        // failure marks the benchmark as failed, which leaves it without a median and makes the
        // program exit with 1.
        if (qv_isp_2_2_statistics_convert(context, &raw, &colour, &focus) != QV_OK ||
            qv_isp_2_2_run(context, &input, &table) != QV_OK)
            state.SkipWithError("the frame was refused");
    }
    // The context was given the parsed sections and the makernote, so it goes before them.
    qv_isp_2_2_deinit(context);
    qv_mkn_uninit(makernote);
    qv_cmc_parser_deinit(cmc);
    qv_log_deinit();
}

const bench::Figure usual(
    "ISP frame 80x60", [](benchmark::State& state) { frames(state, false); }, 0.2);
const bench::Figure busy(
    "ISP frame 80x60 with shading and adjustments", [](benchmark::State& state) { frames(state, true); }, 0.2);

} // namespace

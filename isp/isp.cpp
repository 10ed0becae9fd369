// The exported functions, and the order of a frame's work.
#include <qv/isp.h>

#include "common/status.h"
#include "isp/colour.h"
#include "isp/curves.h"
#include "isp/filters.h"
#include "isp/hue_sectors.h"
#include "isp/makernote_records.h"
#include "isp/sensor_correction.h"
#include "isp/statistics.h"

#include <qv/log.h>

using namespace qv::isp;

// What lasts between frames: the loaded tuning, the statistics grids and the latest results. The
// members are set up in the order of their declaration, so makernote_ exists by the time the
// constructor's body records the version.
struct qv_isp_2_2_context {
    qv_isp_2_2_context(qv::Bytes aiqb, std::uint32_t maxGridWidth, std::uint32_t maxGridHeight,
                       const qv_cmc_sections* cmc, qv_mkn_buffer* store)
        : grids(maxGridWidth, maxGridHeight), tuning_(loadTuning(aiqb)),
          sensorCorrection_(qv::tuning::decodeCharacterisation(cmc).sensor),
          makernote_(store, qv::tuning::ispMakernoteKey())
    {
        recordVersion(makernote_);
    }

    qv_isp_2_2_param_table& run(const qv_isp_2_2_frame_input* input)
    {
        static constexpr Blocks kDefaults;
        // Starting from the defaults keeps the previous frame's values out, since the setters
        // leave fields alone when their source is absent.
        blocks_ = kDefaults;
        // Without an input or a loaded still tuning the default blocks go out. They are recorded
        // all the same, under the still kind if there is no input.
        const bool computes = input && tuning_.still.loaded;
        if (computes)
            computeBlocks(*input);
        recordBlocks(makernote_, blocks_, input ? input->frame_kind : qv_aiq_frame_kind{QV_AIQ_FRAME_STILL});
        if (computes)
            recordInput(makernote_, *input);
        table_ = blocks_.table();
        return table_;
    }

    StatisticsGrids grids;

private:
    void computeBlocks(const qv_isp_2_2_frame_input& input)
    {
        const FrameTuning tuning = tuning_.forFrame(input.frame_kind);
        // One factor serves both the GBCE's gain curve and the strength, so that the two agree.
        const float saturation = saturationFactor(input);

        blocks_.hasLensShading = input.pa_output && input.pa_output->shading;
        if (input.pa_output)
            sensorCorrection_.run(blocks_, *input.pa_output, input.crop);
        setFilters(blocks_, tuning, input);
        setColour(blocks_, input);
        recordCurveSource(makernote_, setCurves(blocks_, tuning, input, saturation));
        // Without hue tables the sectors stay at their defaults.
        if (const auto* tables = tuning.find(&TuningSet::hueTables))
            setHueSectors(blocks_, *tables, input);
        if (const auto* strength = tuning.find(&TuningSet::strength))
            blocks_.strength = scaledStrength(*strength, saturation);
    }

    Tuning tuning_;
    SensorCorrection sensorCorrection_;
    qv::tuning::Makernote makernote_;
    Blocks blocks_;
    qv_isp_2_2_param_table table_{};
};

// The caller owns the context and releases it with qv_isp_2_2_deinit.
qv_isp_2_2_context* qv_isp_2_2_init(const qv_aiq_tuning_binary* tuning, uint32_t max_grid_width,
                                    uint32_t max_grid_height, const qv_cmc_sections* cmc, qv_mkn_buffer* makernote)
{
    return qv::guardedOr(nullptr, [&] {
        qv_log(QV_LOG_INFO, "QV ISP 2.2 VERSION %s", kLibraryVersion);
        return new qv_isp_2_2_context(qv::bytesOf(tuning), max_grid_width, max_grid_height, cmc, makernote);
    });
}

void qv_isp_2_2_deinit(qv_isp_2_2_context* context)
{
    delete context;
}

// The two outputs are written on success alone. They come from the context's own grids, so they
// must not be used after qv_isp_2_2_deinit.
qv_status qv_isp_2_2_statistics_convert(qv_isp_2_2_context* context, const qv_isp_2_2_raw_statistics* statistics,
                                        qv_aiq_color_grid** color_grid, qv_aiq_focus_grid** focus_grid)
{
    if (!context || !statistics || !color_grid || !focus_grid)
        return QV_ERR_DATA;
    return qv::guarded([&] {
        const qv_status status = context->grids.convert(*statistics);
        if (status == QV_OK) {
            *color_grid = &context->grids.colour();
            *focus_grid = &context->grids.focus();
        }
        return status;
    });
}

// A null input is accepted and gives the default table. The result refers to memory inside the
// context, which the next run overwrites and qv_isp_2_2_deinit releases.
qv_status qv_isp_2_2_run(qv_isp_2_2_context* context, const qv_isp_2_2_frame_input* input, qv_data_ref* table)
{
    if (!context || !table)
        return QV_ERR_ARGUMENT;
    return qv::guarded([&] {
        *table = {&context->run(input), sizeof(qv_isp_2_2_param_table)};
        return QV_OK;
    });
}

// The exported functions of the context. Only init and config allocate, so only they can meet an exception.
#include "dvs/context.h"
#include "dvs/gdc_constraints.h"

#include <algorithm>

using namespace qv::dvs;

namespace {

// Callers pass handles as well as results; a null pointer converts to false.
qv_status statusOf(bool accepted)
{
    return accepted ? QV_OK : QV_ERR_ARGUMENT;
}

// Answers a missing pointer, plane or stream in the same way. Without a handle there is no
// printer, so the refusal is silent.
qv_status refuseNull(const qv_dvs2_context* context, const char* operation)
{
    if (context)
        context->print("qv_dvs:%s: NULL pointer\n", operation);
    return QV_ERR_ARGUMENT;
}

// Needs `horizontal` and `vertical` members that inPlaneOrder() takes, so it serves both
// coefficients and statistics.
template <typename Record>
bool hasAllPlanes(const Record& record)
{
    const auto isComplete = [](const auto& planes) { return std::ranges::count(inPlaneOrder(planes), nullptr) == 0; };
    return isComplete(record.horizontal) && isComplete(record.vertical);
}

bool areFinite(const float* values, std::size_t count)
{
    return std::all_of(values, values + count, [](float value) { return std::isfinite(value); });
}

/// Before a configuration there is nothing to act on, which is no error: it would replace every setting anyway.
template <typename Action>
qv_status withStream(qv_dvs2_context* context, bool isValid, Action action)
{
    // The value is judged before the stream is looked for, so a bad one is an error even without a
    // configuration, while a good one is accepted and forgotten.
    if (!context || !isValid)
        return QV_ERR_ARGUMENT;
    if (context->stream)
        action(*context->stream);
    return QV_OK;
}

// The member pointer picks the log, and any value but 0 switches it on.
qv_status switchLog(qv_dvs2_context* context, Log Logs::*log, std::uint32_t enabled)
{
    if (context)
        (context->logs.*log).switchedOn = enabled != 0;
    return statusOf(context);
}

} // namespace

qv_status qv_dvs2_init(qv_dvs2_context** context, const qv_aiq_tuning_binary* tuning, const qv_cmc_sections* cmc,
                       const qv_dvs2_log_files* log_files, const qv_print_hooks* hooks)
{
    // Cleared first, so that the caller holds null after any failure below.
    if (context)
        *context = nullptr;
    // Made outside guarded(), so that the failure can be reported whatever stopped the
    // construction.
    const Printer print(hooks ? hooks->print : nullptr);
    const qv_status status = qv::guarded([&] {
        // Refused before anything is read. If a reader or Logs throws, the assignment never
        // happens and *context stays null.
        if (!context || !hooks)
            return QV_ERR_ARGUMENT;
        *context =
            new qv_dvs2_context{print, readTuning(tuning, print), readDistortion(cmc, print), Logs(log_files, print)};
        return QV_OK;
    });
    if (status == QV_OK)
        return QV_OK;
    print("qv_dvs:%s: InitDvisFacade was failed.\n", "qv_dvs2_init");
    // One status for every failure, a missing `hooks` included.
    return QV_ERR_NO_MEMORY;
}

qv_status qv_dvs2_deinit(qv_dvs2_context* context)
{
    if (!context)
        return QV_ERR_ARGUMENT;
    delete context;
    return QV_OK;
}

qv_status qv_dvs2_config(qv_dvs2_context* context, const qv_dvs2_setup* setup, float digital_zoom_ratio)
{
    if (!context || !setup)
        return refuseNull(context, "SetupInternalParams");
    printConfiguration(*setup, context->tuning, context->print);
    const qv_status status = qv::guarded([&] {
        // emplace() destroys the old stream before it builds the new one. If the constructor
        // throws, the context has no stream: settings are then accepted without effect, and
        // statistics are refused.
        context->stream.emplace(*setup, digital_zoom_ratio, context->tuning, context->lens, context->print);
        return QV_OK;
    });
    if (status != QV_OK) {
        context->print("qv_dvs:%s: fail\n", "ConfigDvisFacade");
        context->print("qv_dvs:%s: ConfigDvisFacade was failed.\n", "qv_dvs2_config");
        return QV_ERR_NO_MEMORY;
    }
    context->logs.configuration(*context->stream);
    return QV_OK;
}

qv_status qv_dvs2_get_version(const char** version)
{
    if (version)
        *version = "1.5.4.5";
    return statusOf(version);
}

qv_status qv_dvs2_get_coefficients(qv_dvs2_context* context, qv_dvs2_filter_coeffs* coefficients)
{
    // The planes are tested before the handle, so a null handle with complete planes gives
    // QV_ERR_GENERAL instead of QV_ERR_ARGUMENT.
    if (!coefficients || !hasAllPlanes(*coefficients))
        return refuseNull(context, "GetDvisCoeffPtr");
    if (!context)
        return QV_ERR_GENERAL;
    const auto& stream = context->stream;
    const int vertical = stream ? stream->verticalCoefficients().count() : 0;
    const int horizontal = stream ? stream->horizontalCoefficients().count() : 0;
    const auto offeredVertical = static_cast<int>(coefficients->grid.vertical_coefficients);
    const auto offeredHorizontal = static_cast<int>(coefficients->grid.horizontal_coefficients);
    // The stream is tested by itself: without one both counts are 0, and an offered grid of 0 and
    // 0 would match. The counts must be equal because copyTo() writes count() values into each of
    // the caller's planes.
    if (!stream || vertical != offeredVertical || horizontal != offeredHorizontal) {
        context->print("qv_dvs:%s: failed! coef num is different (%d,%d),(%d,%d)\n", "qv_dvs2_get_coefficients",
                       vertical, offeredVertical, horizontal, offeredHorizontal);
        return QV_ERR_DATA;
    }
    stream->horizontalCoefficients().copyTo(coefficients->horizontal);
    stream->verticalCoefficients().copyTo(coefficients->vertical);
    context->logs.dumpCoefficients(*stream);
    return QV_OK;
}

// ---- A frame ----

qv_status qv_dvs2_set_statistics(qv_dvs2_context* context, const qv_dvs2_stat_planes* planes)
{
    if (!context || !context->stream || !planes || !hasAllPlanes(*planes))
        return refuseNull(context, "DoTransferProd");
    return statusOf(context->stream->takeStatistics(*planes));
}

qv_status qv_dvs2_execute(qv_dvs2_context* context)
{
    // Without a stream or an estimator the call does nothing and still succeeds. The first
    // stabilised frame has number 0, and a new configuration lets the count run on.
    if (context && context->stream && context->stream->estimator())
        context->stream->stabilise(context->framesDone++, context->logs);
    return statusOf(context);
}

qv_status qv_dvs2_get_morph_table(qv_dvs2_context* context, qv_dvs2_gdc_table* table)
{
    if (!context || !context->stream || !table || !table->xcoords_y || !table->ycoords_y || !table->xcoords_uv ||
        !table->ycoords_uv)
        return refuseNull(context, "GetGdcTablePtr");
    const PointGrid& luma = context->stream->morphGrid().luma();
    const PointGrid& chroma = context->stream->morphGrid().chroma();
    const Extent offeredLuma{static_cast<int>(table->width_y), static_cast<int>(table->height_y)};
    const Extent offeredChroma{static_cast<int>(table->width_uv), static_cast<int>(table->height_uv)};
    // copyTo() gets no sizes, so the caller's table has to match the grids exactly. Each pair in
    // the message is the offered size and then the grid's.
    if (offeredLuma != luma.size || offeredChroma != chroma.size) {
        context->print("qv_dvs:%s: failed, resolution is different.yw:(%d,%d)yh:(%d,%d)uvw:(%d,%d)uvh:(%d,%d)\n",
                       "qv_dvs2_get_morph_table", offeredLuma.columns, luma.size.columns, offeredLuma.rows,
                       luma.size.rows, offeredChroma.columns, chroma.size.columns, offeredChroma.rows,
                       chroma.size.rows);
        return QV_ERR_ARGUMENT;
    }
    // `luma` and `chroma` were bound before this call, so it has to fill the grids in place rather
    // than replace them.
    context->stream->computeMorphGrid();
    luma.copyTo(table->xcoords_y, table->ycoords_y);
    chroma.copyTo(table->xcoords_uv, table->ycoords_uv);
    return QV_OK;
}

qv_status qv_dvs2_check_gdc_constraints(qv_dvs2_context* context, uint32_t* allowed, int32_t scan_mode,
                                        int32_t interpolation, int32_t performance_point)
{
    // Needs a computed grid, such as qv_dvs2_get_morph_table() leaves behind.
    if (!context || !context->stream || !context->stream->morphGrid().isComputed() || !allowed)
        return QV_ERR_ARGUMENT;
    const qv_dvs2_hw_config mode{scan_mode, interpolation, performance_point};
    // Both checks run before the &&, which would otherwise skip the one for chroma once luma had
    // failed. A failed check is no error: *allowed becomes 0 and the status is QV_OK.
    const bool lumaPasses = checkBlocks(context->stream->morphGrid().luma(), mode, context->print);
    const bool chromaPasses = checkBlocks(context->stream->morphGrid().chroma(), mode, context->print);
    *allowed = lumaPasses && chromaPasses;
    return QV_OK;
}

// ---- Settings ----

qv_status qv_dvs2_set_cut_off_frequency(qv_dvs2_context* context, const float frequencies[QV_DVS2_AXES])
{
    // The array parameter is really a pointer: its bound is not checked, and the caller must
    // supply kAxes values.
    if (!frequencies)
        return refuseNull(context, "SetCutOffFrequency");
    PerAxis values;
    std::copy_n(frequencies, kAxes, values.begin());
    return withStream(context, areFinite(frequencies, kAxes),
                      [&](Stream& stream) { stream.setCutOffFrequencies(values); });
}

qv_status qv_dvs2_set_digital_zoom_magnitude(qv_dvs2_context* context, float zoom)
{
    // NaN fails `zoom >= 1`. Without a stream a good zoom is accepted but not kept, as
    // qv_dvs2_config() takes its own; with one, setZoom() has the last word.
    return statusOf(context && zoom >= 1 && (!context->stream || context->stream->setZoom(zoom)));
}

qv_status qv_dvs2_set_distortion_coeff(qv_dvs2_context* context,
                                       const float coefficients[QV_DVS2_DISTORTION_COEFFICIENTS])
{
    if (!coefficients)
        return refuseNull(context, "SetDistortionCoeff");
    // Only the stream gets this lens. context->lens stays as it is, and the next qv_dvs2_config()
    // starts from it again.
    return withStream(context, areFinite(coefficients, QV_DVS2_DISTORTION_COEFFICIENTS),
                      [&](Stream& stream) { stream.setLens(LensDistortion::of(coefficients)); });
}

qv_status qv_dvs2_set_min_local_motion(qv_dvs2_context* context, float motion)
{
    return withStream(context, std::isfinite(motion), [&](Stream& stream) { stream.setMinLocalMotion(motion); });
}

qv_status qv_dvs2_set_non_blank_ratio(qv_dvs2_context* context, float ratio)
{
    return withStream(context, std::isfinite(ratio), [&](Stream& stream) { stream.setNonBlankRatio(ratio); });
}

qv_status qv_dvs2_set_wave_length(qv_dvs2_context* context, float wave_length)
{
    // Above 0 because the coefficients' phase is divided by the wave length.
    return withStream(context, std::isfinite(wave_length) && wave_length > 0, [&](Stream& stream) {
        stream.setWaveLength(wave_length);
        context->logs.coefficients(stream);
    });
}

qv_status qv_dvs2_reset_interframe_parameter(qv_dvs2_context* context)
{
    // No value comes with this call, hence `true`; only a null handle is refused.
    return withStream(context, true, [](Stream& stream) { stream.forgetLastFrame(); });
}

// ---- Diagnosis ----

qv_status qv_dvs2_get_prod_ptr(const qv_dvs2_context* context, const float** vertical, const float** horizontal)
{
    if (!context || !vertical || !horizontal)
        return refuseNull(context, "GetProdBufPtr");
    // Both pointers come out null, with QV_OK, when nothing is being measured; the caller must
    // test them.
    const bool measures = context->stream && context->stream->estimator();
    *vertical = measures ? context->stream->estimator()->local.statistics(Direction::Vertical) : nullptr;
    *horizontal = measures ? context->stream->estimator()->local.statistics(Direction::Horizontal) : nullptr;
    return QV_OK;
}

qv_status qv_dvs2_morph_table_log(qv_dvs2_context* context, const char* path)
{
    return withStream(context, path != nullptr, [&](Stream& stream) { context->logs.dumpMorphGrid(stream, path); });
}

qv_status qv_dvs2_set_enable_fp_log(qv_dvs2_context* context, uint32_t enabled)
{
    return switchLog(context, &Logs::coefficientLog, enabled);
}

qv_status qv_dvs2_set_enable_gdc_log(qv_dvs2_context* context, uint32_t enabled)
{
    return switchLog(context, &Logs::globalMotionLog, enabled);
}

qv_status qv_dvs2_set_enable_info_log(qv_dvs2_context* context, uint32_t enabled)
{
    return switchLog(context, &Logs::infoLog, enabled);
}

qv_status qv_dvs2_dump_prods(qv_dvs2_context*, uintptr_t)
{
    return QV_ERR_ARGUMENT;
}

// From here on the debug-log functions ignore their arguments, do nothing and return
// QV_ERR_GENERAL, even for a null handle.
qv_status qv_dvs2_start_dbglog(qv_dvs2_context*, uintptr_t)
{
    return QV_ERR_GENERAL;
}

qv_status qv_dvs2_stop_dbglog(qv_dvs2_context*, uintptr_t)
{
    return QV_ERR_GENERAL;
}

qv_status qv_dvs2_reset_dbglog(qv_dvs2_context*, uintptr_t)
{
    return QV_ERR_GENERAL;
}

qv_status qv_dvs2_fwrite_dbglog(qv_dvs2_context*, uintptr_t)
{
    return QV_ERR_GENERAL;
}

qv_status qv_dvs2_deinit_dbglog(qv_dvs2_context*, uintptr_t)
{
    return QV_ERR_GENERAL;
}

qv_status qv_dvs2_set_enable_dbglog_item(qv_dvs2_context*, uintptr_t)
{
    return QV_ERR_GENERAL;
}

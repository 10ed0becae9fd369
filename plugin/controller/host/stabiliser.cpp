#include "plugin/controller/host/stabiliser.h"

#include "plugin/controller/portable/dvs_setup.h"
#include "plugin/platform/trace.h"

namespace qv::plugin {
namespace {

/// Leads the driver to the planes that it is to fill. It is sent with the length of their data.
struct StatisticsReadHeader {
    std::uint32_t frameTag; ///< the driver's answer
    qv_dvs2_stat_planes* planes;
};
QV_PIN_SIZE_32(StatisticsReadHeader, 8);

std::int64_t wideAddress(const void* pointer)
{
    return reinterpret_cast<std::intptr_t>(pointer);
}

} // namespace

void Stabiliser::SetZoom(std::int32_t step)
{
    shared_.stream.SetZoom(step);
    if (isReady())
        qv_dvs2_set_digital_zoom_magnitude(dvs(), shared_.stream.magnification());
}

void Stabiliser::configure()
{
    table_.reset();
    planes_.reset();
    if (shared_.stream.mode() != StreamMode::Video)
        return;

    qv_dvs2_gdc_table* table = nullptr;
    const auto grid = dvsGridOf(shared_.stream.record.statistics);
    const bool isSetUp = ConfigureDvs() &&
                         (!enabled_ || (grid && AllocateDvsBuffers(*grid) && SetupDvsCoefficients(*grid))) &&
                         qv_dvs2_allocate_morph_table(dvs(), &table) == QV_OK;
    table_.reset(table);
    if (!isSetUp)
        traceFailure("DVS: this stream gets no stabilisation and no zoom");
}

bool Stabiliser::ConfigureDvs()
{
    const ADVCI_STATISTICS_INFO& info = shared_.stream.record.statistics;
    const auto setup = dvsSetupOf(info, enabled_);
    if (!setup || qv_dvs2_config(dvs(), &*setup, shared_.stream.magnification()) != QV_OK)
        return false;
    const std::uint32_t lines = info.dvsSource.height + info.dvsEnvelope.height / 2 * 2;
    qv_dvs2_set_non_blank_ratio(dvs(), shared_.sensor.nonBlankRatio(lines));
    return true;
}

bool Stabiliser::AllocateDvsBuffers(const qv_dvs2_grid_desc& grid)
{
    constexpr std::size_t kBytesPerCell = 32;
    const ADVCI_DVS_GRID& stored = shared_.stream.record.statistics.dvsGrid;
    readBuffer_.resize((stored.storedWidth * stored.storedHeight + 2) * kBytesPerCell + sizeof(StatisticsReadHeader));

    qv_dvs2_stat_planes* planes = nullptr;
    qv_dvs2_allocate_statistics(&grid, &planes);
    planes_.reset(planes);
    return planes != nullptr;
}

bool Stabiliser::SetupDvsCoefficients(const qv_dvs2_grid_desc& grid)
{
    qv_dvs2_filter_coeffs* allocated = nullptr;
    qv_dvs2_allocate_coefficients(&grid, &allocated);
    const std::unique_ptr<qv_dvs2_filter_coeffs, HandleCloser<qv_dvs2_free_coefficients>> coefficients(allocated);
    // The driver gets a copy of the record, whose pointers are still to be freed.
    return coefficients && qv_dvs2_get_coefficients(dvs(), coefficients.get()) == QV_OK &&
           SUCCEEDED(shared_.driver.call(method::kSendDvsCoefficients, qv_dvs2_filter_coeffs(*coefficients)));
}

void Stabiliser::RunDvs()
{
    const bool measuresMotion = enabled_ && planes_;
    if (isReady() && (!measuresMotion || ReadDvsStatistics()))
        sendMorphTable();
}

void Stabiliser::sendInitialTable()
{
    if (isReady())
        sendMorphTable();
}

bool Stabiliser::ReadDvsStatistics()
{
    qv_dvs2_stat_planes forDriver = *planes_;
    const StatisticsReadHeader header{0, &forDriver};
    std::memcpy(readBuffer_.data(), &header, sizeof header);
    if (FAILED(shared_.driver.callBytes(method::kReadDvsStatistics, readBuffer_)))
        return false;
    table_->frame_tag = ByteReader(readBuffer_).u32();
    qv_dvs2_set_statistics(dvs(), planes_.get());
    return true;
}

void Stabiliser::sendMorphTable()
{
    if (qv_dvs2_execute(dvs()) != QV_OK || qv_dvs2_get_morph_table(dvs(), table_.get()) != QV_OK)
        return traceFailure("DVS: no morph table for this frame");

    const qv_dvs2_gdc_table& table = *table_;
    shared_.driver.call(method::kSendMorphTable, ADVCI_DVS_MORPH_RECORD{.frameTag = table.frame_tag,
                                                                        .lumaGrid = {table.width_y, table.height_y},
                                                                        .chromaGrid = {table.width_uv, table.height_uv},
                                                                        .lumaX = wideAddress(table.xcoords_y),
                                                                        .lumaY = wideAddress(table.ycoords_y),
                                                                        .chromaX = wideAddress(table.xcoords_uv),
                                                                        .chromaY = wideAddress(table.ycoords_uv)});
}

} // namespace qv::plugin

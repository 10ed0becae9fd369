#include "plugin/controller/portable/dvs_setup.h"

#include <algorithm>
#include <bit>

namespace qv::plugin {
namespace {

constexpr std::uint32_t kLongestSide = 16384;
constexpr std::uint64_t kMostCells = 512 * 512;
constexpr std::int32_t kFilterMargin = 6; ///< Bayer quads that the ISP's filters use up
constexpr double kStrongestReduction = 1.45;

/// One axis of the picture, in Bayer quads.
struct Axis {
    std::int32_t source;
    std::int32_t output;
    std::int32_t envelope;
};

Axis axisOf(std::uint32_t sourcePixels, std::uint32_t outputPixels, std::uint32_t envelopePixels)
{
    const auto envelope = static_cast<std::int32_t>(envelopePixels / 2);
    const auto source = static_cast<std::int32_t>(sourcePixels / 2) + envelope;
    const auto output = static_cast<std::int32_t>(outputPixels / 2);
    // What the warp cannot scale down into the output becomes room to move in.
    const auto widestView = static_cast<std::int32_t>(output * kStrongestReduction);
    return {source, output, std::max(envelope, source - widestView - kFilterMargin)};
}

} // namespace

std::optional<qv_dvs2_setup> dvsSetupOf(const ADVCI_STATISTICS_INFO& info, bool stabilise)
{
    for (const ADVCI_SIZE& size : {info.dvsSource, info.dvsOutput, info.dvsEnvelope}) {
        if (size.width > kLongestSide || size.height > kLongestSide)
            return std::nullopt;
    }
    const Axis across = axisOf(info.dvsSource.width, info.dvsOutput.width, info.dvsEnvelope.width);
    const Axis down = axisOf(info.dvsSource.height, info.dvsOutput.height, info.dvsEnvelope.height);
    return qv_dvs2_setup{
        .num_axis = stabilise ? 4 : 0,
        .grid_size = static_cast<std::int32_t>(info.dvsGrid.cellSize),
        .source_bq = {across.source, down.source},
        .output_bq = {across.output, down.output},
        .envelope_bq = {across.envelope, down.envelope},
        .ispfilter_bq = {kFilterMargin, kFilterMargin},
        .gdc_shift_x = 1,
        .gdc_shift_y = 1,
        .oxdim_y = 64,
        .oydim_y = 64,
        .oxdim_uv = 64,
        .oydim_uv = 32,
        .hw_config = {.scan_mode = 0, .interpolation = 1, .performance_point = 0},
    };
}

std::optional<qv_dvs2_grid_desc> dvsGridOf(const ADVCI_STATISTICS_INFO& info)
{
    const ADVCI_DVS_GRID& grid = info.dvsGrid;
    const bool isPossible = grid.width <= grid.storedWidth && grid.height <= grid.storedHeight &&
                            std::uint64_t{grid.storedWidth} * grid.storedHeight <= kMostCells &&
                            std::max(grid.horizontalCoefficients, grid.verticalCoefficients) <= kLongestSide;
    return isPossible ? std::optional(std::bit_cast<qv_dvs2_grid_desc>(grid)) : std::nullopt;
}

} // namespace qv::plugin

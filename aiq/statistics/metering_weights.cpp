/*
 * Keeps a copy of the last accepted weight map and resamples it only when asked for a grid size
 * that is not already fitted. The spans handed out look into this object, so a later fit
 * overwrites what they show.
 */
#include "aiq/statistics/metering_weights.h"

#include <algorithm>

namespace qv::aiq {
namespace {

/// Auto exposure's own map must fit even when the statistics grid is smaller.
constexpr GridSize kAeMapSize{32, 24};

// Resampling refuses a side below 2. That covers the 0 x 0 map held before the first update, which
// is how the weights start as all 1.
void resampleOrUniform(Grid<const std::uint8_t> from, Grid<std::uint8_t> to)
{
    if (!resample(from, to))
        std::fill(to.cells.begin(), to.cells.end(), std::uint8_t{1});
}

} // namespace

MeteringWeights::MeteringWeights(std::size_t maxCells)
    : given_(std::max(maxCells, kAeMapSize.cellCount())), fitted_(maxCells)
{
}

bool MeteringWeights::accepts(const qv_aiq_weight_map& map) const
{
    const std::size_t cells = GridSize{map.width, map.height}.cellCount();
    return map.weights && cells > 0 && cells <= given_.size();
}

bool MeteringWeights::update(const qv_aiq_weight_map& map)
{
    if (!accepts(map))
        return false;
    const GridSize size{map.width, map.height};
    // The shape counts too: 32 x 24 and 24 x 32 both have 768 cells but are different maps.
    if (size == givenSize_ && std::equal(map.weights, map.weights + size.cellCount(), given_.begin()))
        return false;
    std::copy_n(map.weights, size.cellCount(), given_.begin());
    givenSize_ = size;
    fittedSize_ = {};
    return true;
}

std::span<const std::uint8_t> MeteringWeights::forGrid(GridSize size)
{
    fitTo(size);
    return gridOver(fitted_, size).cells;
}

std::span<const std::uint8_t> MeteringWeights::forReducedGrid(GridSize size)
{
    fitTo(size);
    return gridOver(reduced_, reducedSizeOf(size)).cells;
}

void MeteringWeights::fitTo(GridSize size)
{
    if (size == fittedSize_)
        return;
    const auto fitted = gridOver(fitted_, size);
    resampleOrUniform(gridOver(given_, givenSize_).readOnly(), fitted);
    // Made from the fitted map, so it has to come second. A 32 x 24 grid reduces to 10 x 8; one
    // only 5 cells wide reduces to width 1 and gets uniform weights.
    resampleOrUniform(fitted.readOnly(), gridOver(reduced_, reducedSizeOf(size)));
    fittedSize_ = size;
}

} // namespace qv::aiq

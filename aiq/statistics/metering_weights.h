// The last metering weight map that auto exposure produced, fitted to the statistics grid.
#pragma once

#include "aiq/statistics/grids.h"

#include <array>
#include <cstdint>
#include <vector>

namespace qv::aiq {

class MeteringWeights {
public:
    explicit MeteringWeights(std::size_t maxCells);

    /// False for a map that is empty or has no room here.
    bool accepts(const qv_aiq_weight_map& map) const;
    /// Keeps a copy of a map that it accepts, and tells whether that differs from the last one.
    bool update(const qv_aiq_weight_map& map);

    /// One weight for each cell of a grid of at most maxCells; all 1 until a map has been given.
    std::span<const std::uint8_t> forGrid(GridSize size);
    /// The same for that grid's reduced grid.
    std::span<const std::uint8_t> forReducedGrid(GridSize size);

private:
    void fitTo(GridSize size);

    std::vector<std::uint8_t> given_;
    GridSize givenSize_;
    std::vector<std::uint8_t> fitted_;
    GridSize fittedSize_; ///< empty while the fitted maps are out of date
    std::array<std::uint8_t, kMaxReducedCells> reduced_{};
};

} // namespace qv::aiq

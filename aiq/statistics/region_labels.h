// Connected regions of a mask of cells.
#pragma once

#include "aiq/statistics/grids.h"

#include <array>
#include <cstdint>

namespace qv::aiq {

struct Regions {
    static constexpr int kMaxLabel = 19;

    int count = 0;                                    ///< the labels are 1..count
    std::array<std::uint32_t, kMaxLabel + 1> sizes{}; ///< cells, by label
};

/// Sets `mask` to 1 where `map` is above the threshold, else to 0. Both have the same size.
void thresholdMask(Grid<const std::uint8_t> map, float threshold, Grid<std::uint8_t> mask);

/// Numbers the 8-connected regions of the non-zero cells in `labels`, which has the size of the mask. The border is
/// never part of a region, and labelling stops once kMaxLabel regions have been begun.
Regions labelRegions(Grid<const std::uint8_t> mask, Grid<std::uint8_t> labels);

} // namespace qv::aiq

// Finds the sky of a backlit scene: a bright, smooth region that hangs from the top edge of a reduced grid.
//
// The region grows down each column. A cell joins when it is plainly bright, or when it is as bright as its reference
// and as smooth as a neighbour. The frame is then measured in two parts, the region and the rest.
#pragma once

#include "aiq/statistics/grids.h"
#include "aiq/statistics/histograms.h"

#include <array>
#include <cstdint>

namespace qv::aiq {

enum class CellLabel : std::uint8_t { Unvisited, Dark, Bright };

/// A frame on the reduced grid.
struct ReducedFrame {
    GridSize size;
    std::array<ColorCell, kMaxReducedCells> colors{};
    std::array<std::uint32_t, kMaxReducedCells> texture{}; ///< the strongest focus response of each block
    std::array<CellLabel, kMaxReducedCells> labels{};

    /// Clears the labels. The size is empty when a grid is too small to reduce.
    void reduce(const ColorGrid& color, const FocusGrid& focus);

    /// Labels the cells and returns how many are bright. Where `other`, the last frame of the other statistics set,
    /// found the same texture bright, a cell may be a little rougher. A changing scene must be smoother.
    int growBrightRegion(const ReducedFrame& other, int sceneChange);
};

struct BrightRegions {
    struct Part {
        int percent = 0;              ///< of the frame
        ChannelHistograms histograms; ///< colour-corrected and weighted
        /// 0 unless the frame may be backlit; for the bright part, also unless it covers more than 10%.
        int meanLevel = 0;
    };

    Part dark;
    Part bright;
    float backlightFactor = 0; ///< 0..1: how near the split is to that of a backlit scene, filtered over time

    /// Counts each cell into the histograms of its part.
    void split(const ReducedFrame& frame, const ColorCorrection& correction, std::span<const std::uint8_t> weights);
    /// Derives the mean levels, once the percentages and the factor are known.
    void summarise(const PercentileList& percentiles);
};

/// 1 when 58 to 60% of the frame is dark, falling to 0 at 29% and at 90%.
float backlightFactorOf(int darkPercent);

} // namespace qv::aiq

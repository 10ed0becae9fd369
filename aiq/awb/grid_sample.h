// One pass over the colour grid: picks the cells that can say something about the light (not clipped, not in the noise,
// not too colourful to be a grey) and gathers what the estimators need of them.
#pragma once

#include "aiq/awb/mid_line.h"
#include "aiq/statistics/frame_statistics.h"
#include "common/numeric.h"

namespace qv::aiq::awb {

/// Of one cell, or summed over many.
struct Levels {
    int red = 0;
    int green = 0;
    int blue = 0;

    static Levels of(const ColorCell& cell) { return {cell.r, greenOf(cell), cell.b}; }

    int total() const { return red + green + blue; }
    int lowest() const { return std::min({red, green, blue}); }
    int highest() const { return std::max({red, green, blue}); }

    /// Only for a green above 0.
    Point ratios() const
    {
        return Color{static_cast<float>(red), static_cast<float>(green), static_cast<float>(blue)}.ratios();
    }
};

/// 1 for a frame that came without its exposure.
float analogGainOf(const FrameStatistics& frame);

/// Up to this level a channel is mostly noise. Never negative.
int darkLevelOf(const FrameStatistics& frame, const Tuning& tuning);

/// The column or row that a coordinate of the 0..8192 space falls in, which may lie outside the grid.
inline int cellAt(std::int64_t coordinate, int cellCount)
{
    return saturate<int>((coordinate * cellCount) >> 13);
}

/// Calls `visit` for each cell inside the margins, row by row.
template <typename Visit>
void forEachCell(const ColorGrid& grid, const Margins& margins, Visit visit)
{
    for (int y = margins.top; y < grid.height - margins.bottom; ++y) {
        const std::span<const ColorCell> row = grid.row(y);
        for (int x = margins.left; x < grid.width - margins.right; ++x)
            visit(row[static_cast<std::size_t>(x)]);
    }
}

/// The colour of the first usable cell at a position of the 0..8192 space, or to the right of and below it.
std::optional<Point> colorAt(const FrameStatistics& frame, const qv_aiq_awb_position& position, const Tuning& tuning);

using LevelCounts = std::array<std::uint32_t, 256>;

/// The valid cells of a frame.
struct GridSample {
    std::span<const Point> cells; ///< tagged with their green level
    Levels sum;
    Levels brightest;
    LevelCounts redCounts{};
    LevelCounts greenCounts{};
    LevelCounts blueCounts{};

    // Of the cells with no channel at either end of its range, each weighted by the mid-line.
    Levels weightedSum;
    float totalWeight = 0;
    int weightedCount = 0;
};

class GridSampler {
public:
    /// `tuning` must outlive the sampler. `locus` may be null.
    GridSampler(const Tuning& tuning, const Locus* locus, std::size_t maxCells);

    /// Valid until the next call. Empty for a frame without a colour grid.
    const GridSample& sample(const FrameStatistics& frame);

private:
    bool mayBeGrey(const Levels& cell) const;
    void add(const Levels& cell);

    const Tuning& tuning_;
    ColorBox box_;
    MidLine midLine_;
    std::vector<Point> cells_;
    GridSample sample_;
};

} // namespace qv::aiq::awb

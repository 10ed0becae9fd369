/*
 * Filters the cells of the colour grid and accumulates in one pass the sums, level counts and
 * weights that the estimators read. sample resets the shared result, mayBeGrey rejects colours
 * outside the locus's box, and add updates the totals. colorAt is a separate lookup with its own,
 * stricter darkness test on all three channels.
 */
#include "aiq/awb/grid_sample.h"

namespace qv::aiq::awb {
namespace {

// Caps the threshold at high gain: a gain of 80 would ask for 0.4 * 80 + 3 = 35, which is lowered
// to 32. colorAt does not apply this cap.
constexpr int kMaxSampledDarkLevel = 32;

// The outermost percent of the 256 levels at either end.
constexpr int kNearBlack = 2;
constexpr int kNearWhite = 253;

} // namespace

float analogGainOf(const FrameStatistics& frame)
{
    return frame.exposure() ? frame.exposure()->analog_gain : 1;
}

int darkLevelOf(const FrameStatistics& frame, const Tuning& tuning)
{
    return std::max(0, saturate<int>(tuning.darkLevelPerGain * analogGainOf(frame) + tuning.darkLevel + 0.5F));
}

std::optional<Point> colorAt(const FrameStatistics& frame, const qv_aiq_awb_position& position, const Tuning& tuning)
{
    const ColorGrid* grid = frame.colorGrid();
    if (!grid)
        return std::nullopt;
    const int darkLevel = darkLevelOf(frame, tuning);
    const int left = cellAt(position.x, grid->width);
    // Each row starts again at the same column, so cells to the left are never considered. A
    // position past the right or bottom edge leaves nothing to visit.
    for (int y = cellAt(position.y, grid->height); y < grid->height; ++y) {
        for (int x = left; x < grid->width; ++x) {
            const Levels cell = Levels::of(grid->at(x, y));
            if (grid->at(x, y).saturation <= tuning.maxSaturation && cell.lowest() > darkLevel)
                return cell.ratios();
        }
    }
    return std::nullopt;
}

GridSampler::GridSampler(const Tuning& tuning, const Locus* locus, std::size_t maxCells)
    : tuning_(tuning), box_(locus ? locus->box() : ColorBox()), midLine_(locus)
{
    cells_.reserve(maxCells);
}

const GridSample& GridSampler::sample(const FrameStatistics& frame)
{
    sample_ = {};
    cells_.clear();
    if (const ColorGrid* grid = frame.colorGrid()) {
        const int darkLevel = std::min(darkLevelOf(frame, tuning_), kMaxSampledDarkLevel);
        forEachCell(*grid, tuning_.margins, [&](const ColorCell& cell) {
            const Levels levels = Levels::of(cell);
            if (cell.saturation <= tuning_.maxSaturation && levels.green > darkLevel && mayBeGrey(levels))
                add(levels);
        });
    }
    // Set after the loop, because the span must cover the finished list.
    sample_.cells = cells_;
    return sample_;
}

bool GridSampler::mayBeGrey(const Levels& cell) const
{
    // The box limits are in 1/1024 of green, so a red ratio of 1.5 compares as 1536. Multiplying
    // both sides avoids a division for each cell; the limits themselves are excluded.
    const int red = cell.red * 1024;
    const int blue = cell.blue * 1024;
    return cell.green * box_.minRed < red && red < cell.green * box_.maxRed && cell.green * box_.minBlue < blue &&
           blue < cell.green * box_.maxBlue;
}

void GridSampler::add(const Levels& cell)
{
    const auto green = static_cast<float>(cell.green);
    const float perGreen = 1 / green;
    const Point color{static_cast<float>(cell.red) * perGreen, static_cast<float>(cell.blue) * perGreen, green};
    cells_.push_back(color);

    ++sample_.redCounts[static_cast<std::size_t>(cell.red)];
    ++sample_.greenCounts[static_cast<std::size_t>(cell.green)];
    ++sample_.blueCounts[static_cast<std::size_t>(cell.blue)];
    sample_.sum = {sample_.sum.red + cell.red, sample_.sum.green + cell.green, sample_.sum.blue + cell.blue};
    // Among equally bright cells the first one stays.
    if (cell.total() > sample_.brightest.total())
        sample_.brightest = cell;

    // Such a cell has already entered the counts, the plain sum and the choice of the brightest;
    // it is left out of the weighted figures alone.
    if (cell.lowest() <= kNearBlack || cell.highest() >= kNearWhite)
        return;
    const float weight = midLine_.weightOf(color);
    // A weight is at most 1, and the handler's limit on cells keeps the sums within an int.
    const auto accumulate = [weight](int& sum, int level) {
        sum = static_cast<int>(static_cast<float>(sum) + static_cast<float>(level) * weight);
    };
    accumulate(sample_.weightedSum.red, cell.red);
    accumulate(sample_.weightedSum.green, cell.green);
    accumulate(sample_.weightedSum.blue, cell.blue);
    sample_.totalWeight += weight;
    // Counts a whole cell however small its weight, so totalWeight / weightedCount falls as cells
    // lie further from the mid-line.
    ++sample_.weightedCount;
}

} // namespace qv::aiq::awb

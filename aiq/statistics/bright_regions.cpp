#include "aiq/statistics/bright_regions.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace qv::aiq {
namespace {

constexpr int kBrightLuma = 92;
constexpr int kDimLuma = 50;
constexpr int kLumaToleranceWhenDim = 20;
constexpr int kTextureLimit = 6000;
constexpr int kTextureStep = 500;
constexpr int kCalmSceneChange = 8;
constexpr int kMinBrightPercent = 10;

/// One past the last source cell of reduced cell `index`, with the fraction of a cell that it reaches into the next.
float blockEnd(int index, int sourceCells, int reducedCells)
{
    return static_cast<float>(index + 1) * (static_cast<float>(sourceCells) / static_cast<float>(reducedCells));
}

/// The last source cell that lies wholly in the block.
int lastWholeCell(int index, int sourceCells, int reducedCells)
{
    return std::clamp(static_cast<int>(blockEnd(index, sourceCells, reducedCells)) - 1, 0, sourceCells - 1);
}

/// The last source cell that the block touches. Cell 0 ends the block before the first, so it is never counted.
int lastTouchedCell(int index, int sourceCells, int reducedCells)
{
    return std::clamp(static_cast<int>(std::ceil(blockEnd(index, sourceCells, reducedCells))) - 1, 0, sourceCells - 1);
}

std::uint32_t strongestResponse(const FocusGrid& focus, GridSize reduced, int x, int y)
{
    const int left = lastTouchedCell(x - 1, focus.width, reduced.width) + 1;
    const int right = lastTouchedCell(x, focus.width, reduced.width);
    const int top = lastTouchedCell(y - 1, focus.height, reduced.height) + 1;
    const int bottom = lastTouchedCell(y, focus.height, reduced.height);
    std::int32_t strongest = 0;
    for (int row = top; row <= bottom; ++row)
        for (int column = left; column <= right; ++column)
            strongest = std::max(strongest, focus.gridA().at(column, row));
    return static_cast<std::uint32_t>(strongest);
}

int textureLimitFor(int sceneChange)
{
    if (sceneChange <= kCalmSceneChange)
        return kTextureLimit;
    return static_cast<int>(kTextureLimit - std::log(sceneChange) * kTextureLimit / 10);
}

/// Runs down each column for as long as the region goes on. Where the region reaches under a column that was given up
/// earlier, the walk makes a detour to the left and resumes afterwards. Each detour starts on an unvisited cell.
class RegionGrower {
public:
    RegionGrower(ReducedFrame& frame, const ReducedFrame& other, int textureLimit)
        : frame_(frame), other_(other), size_(frame.size), textureLimit_(textureLimit)
    {
        int brightCells = 0;
        for (int x = 0; x < size_.width; ++x)
            brightCells += luma({x, 0}) > kBrightLuma ? 1 : 0;
        topIsBright_ = brightCells >= 2;
    }

    void grow()
    {
        Cell cell{0, 0};
        while (cell.x < size_.width) {
            const bool reachesLeft = runDown(cell);
            cell = reachesLeft ? beginDetour(cell) : resume(cell.x);
        }
    }

private:
    struct Cell {
        int x;
        int y;

        Cell moved(int dx, int dy) const { return {x + dx, y + dy}; }
    };

    struct TextureLimits {
        int level;
        int step; ///< between neighbours
    };

    std::size_t indexOf(Cell cell) const { return static_cast<std::size_t>(cell.y * size_.width + cell.x); }
    bool contains(Cell cell) const
    {
        return cell.x >= 0 && cell.y >= 0 && cell.x < size_.width && cell.y < size_.height;
    }
    int luma(Cell cell) const { return lumaOf(frame_.colors[indexOf(cell)]); }
    bool is(Cell cell, CellLabel label) const { return contains(cell) && frame_.labels[indexOf(cell)] == label; }
    bool isBrightOrAbsent(Cell cell) const { return !contains(cell) || is(cell, CellLabel::Bright); }
    void mark(Cell cell, CellLabel label) { frame_.labels[indexOf(cell)] = label; }

    /// True when it stopped at `cell` because that is bright and its left neighbour unvisited.
    bool runDown(Cell& cell)
    {
        for (; cell.y < size_.height; ++cell.y) {
            const Cell left = cell.moved(-1, 0);
            if (joins(cell)) {
                mark(cell, CellLabel::Bright);
                fillGapBeside(cell);
                if (is(left, CellLabel::Unvisited))
                    return true;
            } else {
                mark(cell, CellLabel::Dark);
                if (!is(left, CellLabel::Bright))
                    return false;
                if (cell.y == 0)
                    dropIfIsolated(left);
            }
        }
        return false;
    }

    /// The detour starts at the top of the unvisited run on the left. Only a level one comes back to `cell`.
    Cell beginDetour(Cell cell)
    {
        Cell start = cell.moved(-1, 0);
        while (is(start.moved(0, -1), CellLabel::Unvisited))
            --start.y;
        if (start.y == cell.y)
            pending_[pendingCount_++] = cell;
        return start;
    }

    Cell resume(int column)
    {
        while (pendingCount_ > 0) {
            const Cell left = pending_[--pendingCount_];
            if (left.y < size_.height - 1)
                return left.moved(0, 1);
            column = left.x;
        }
        return {column + 1, 0};
    }

    bool joins(Cell cell)
    {
        const int level = luma(cell);
        const int reference = topIsBright_ ? kBrightLuma : luma({cell.x, std::max(cell.y - 1, 0)});
        TextureLimits limits{textureLimit_, kTextureStep};
        if (level > kDimLuma) {
            // Noise and texture grow with the level.
            const double scale = std::pow((level - kDimLuma) / 400.0 + 1, 6);
            limits = {static_cast<int>(textureLimit_ * scale), static_cast<int>(kTextureStep * scale)};
            lumaTolerance_ = kLumaToleranceWhenDim * level / kDimLuma;
        }
        if (std::max(level, reference) > kBrightLuma && std::min(level, reference) > kDimLuma)
            return true;
        return std::abs(level - reference) < lumaTolerance_ && isSmooth(cell, limits) && continuesRegion(cell, limits);
    }

    static std::int64_t difference(std::uint32_t a, std::uint32_t b) { return std::abs(std::int64_t{a} - b); }
    bool wasBright(std::size_t index) const
    {
        return other_.size == size_ && other_.labels[index] == CellLabel::Bright;
    }

    bool isSmooth(Cell cell, TextureLimits limits) const
    {
        const std::size_t i = indexOf(cell);
        const std::int64_t texture = frame_.texture[i];
        return texture < limits.level + 2 * limits.step ||
               (wasBright(i) && texture < limits.level + 3 * limits.step &&
                difference(frame_.texture[i], other_.texture[i]) < limits.step);
    }

    bool continuesRegion(Cell cell, TextureLimits limits) const
    {
        const auto resembles = [&](Cell neighbour) {
            const std::size_t i = indexOf(cell);
            const std::size_t n = indexOf(neighbour);
            const std::int64_t step = difference(frame_.texture[i], frame_.texture[n]);
            return step < limits.step ||
                   (wasBright(i) && step + difference(other_.texture[i], other_.texture[n]) < 5 * limits.step / 2);
        };
        const Cell above = cell.moved(0, -1);
        const Cell left = cell.moved(-1, 0);
        const Cell right = cell.moved(1, 0);
        return cell.y == 0 || (is(above, CellLabel::Bright) && resembles(above)) ||
               (is(left, CellLabel::Bright) && resembles(left)) || (contains(right) && resembles(right));
    }

    /// A dark line one cell thick between bright cells, such as a wire or a mast, belongs to the region.
    void fillGapBeside(Cell cell)
    {
        const bool upward = is(cell.moved(0, -1), CellLabel::Dark);
        const int dx = upward ? 0 : -1;
        const int dy = upward ? -1 : 0;
        for (Cell gap = cell.moved(dx, dy);
             is(gap, CellLabel::Dark) && isBrightOrAbsent(gap.moved(dy, dx)) && isBrightOrAbsent(gap.moved(-dy, -dx));
             gap = gap.moved(dx, dy))
            mark(gap, CellLabel::Bright);
    }

    /// For a bright cell of the top row whose right neighbour is dark.
    void dropIfIsolated(Cell cell)
    {
        if ((cell.x == 0 || is(cell.moved(-1, 0), CellLabel::Dark)) && is(cell.moved(0, 1), CellLabel::Dark))
            mark(cell, CellLabel::Dark);
    }

    ReducedFrame& frame_;
    const ReducedFrame& other_;
    GridSize size_;
    int textureLimit_;
    bool topIsBright_ = false;
    int lumaTolerance_ = kLumaToleranceWhenDim;         ///< a dim cell inherits it from the last one that was not
    std::array<Cell, kMaxReducedSize.width> pending_{}; ///< where detours left off: each further left than the last
    std::size_t pendingCount_ = 0;
};

} // namespace

void ReducedFrame::reduce(const ColorGrid& color, const FocusGrid& focus)
{
    size = reducedSizeOf(color.size());
    if (size.width < 2 || size.height < 2)
        size = {};
    labels.fill(CellLabel::Unvisited);
    for (int y = 0; y < size.height; ++y) {
        const int row = lastWholeCell(y, color.height, size.height);
        for (int x = 0; x < size.width; ++x) {
            gridOver(colors, size).at(x, y) = color.at(lastWholeCell(x, color.width, size.width), row);
            gridOver(texture, size).at(x, y) = strongestResponse(focus, size, x, y);
        }
    }
}

int ReducedFrame::growBrightRegion(const ReducedFrame& other, int sceneChange)
{
    RegionGrower(*this, other, textureLimitFor(sceneChange)).grow();
    return static_cast<int>(std::count(labels.begin(), labels.end(), CellLabel::Bright));
}

void BrightRegions::split(const ReducedFrame& frame, const ColorCorrection& correction,
                          std::span<const std::uint8_t> weights)
{
    dark.histograms.clear();
    bright.histograms.clear();
    for (std::size_t i = 0; i < frame.size.cellCount(); ++i) {
        Part& part = frame.labels[i] == CellLabel::Bright ? bright : dark;
        part.histograms.count(correction.apply(frame.colors[i]), weights[i]);
    }
}

void BrightRegions::summarise(const PercentileList& percentiles)
{
    if (backlightFactor > 0) {
        dark.histograms.summarise(percentiles);
        if (bright.percent > kMinBrightPercent)
            bright.histograms.summarise(percentiles);
    }
    dark.meanLevel = dark.histograms.meanLevel;
    bright.meanLevel = bright.histograms.meanLevel;
}

float backlightFactorOf(int darkPercent)
{
    constexpr float kPlateauStart = 58;
    constexpr float kPlateauEnd = 60;
    const auto dark = static_cast<float>(std::max(darkPercent, 1));
    const float factor = dark < kPlateauStart ? 2 - kPlateauStart / dark : (1 - dark / kPlateauEnd) * 2 + 1;
    return std::clamp(factor, 0.0F, 1.0F);
}

} // namespace qv::aiq

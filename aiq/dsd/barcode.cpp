/*
 * find() takes a grid of edge cells and decides whether its largest dense patch looks like a
 * barcode: a filled rectangle, upright or turned, in black and white. Dilation and erosion merge
 * the bars into patches, labelling keeps the largest, and two tests then judge its shape and its
 * colours. The work grids are members sized once for the largest grid, so each call overwrites
 * them, and the edges may not have more cells than that.
 */
#include "aiq/dsd/barcode.h"

#include "aiq/dsd/observation.h"
#include "aiq/statistics/region_labels.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <numbers>

namespace qv::aiq::dsd {
namespace {

using Mask = Grid<const std::uint8_t>;

/// Combines the square of cells around each cell. Those too near the border for the square become 0.
template <typename Combine>
void filterSquare(Mask from, Grid<std::uint8_t> to, int radius, Combine combine)
{
    // The target is cleared before the source is read, so the two may not share cells.
    std::ranges::fill(to.cells, 0);
    const int width = from.width - 2 * radius;
    for (int y = radius; y < from.height - radius; ++y) {
        const auto out = to.row(y).subspan(radius, width);
        // The cell itself comes up again in the square, which changes nothing for the and / or
        // used here; another operation would have to bear that too.
        std::ranges::copy(from.row(y).subspan(radius, width), out.begin());
        for (int line = y - radius; line <= y + radius; ++line) {
            for (int shift = 0; shift <= 2 * radius; ++shift)
                std::transform(out.begin(), out.end(), from.row(line).begin() + shift, out.begin(), combine);
        }
    }
}

void dilate(Mask from, Grid<std::uint8_t> to, int radius)
{
    filterSquare(from, to, radius, std::bit_or<std::uint8_t>());
}

void erode(Mask from, Grid<std::uint8_t> to, int radius)
{
    filterSquare(from, to, radius, std::bit_and<std::uint8_t>());
}

/// Clears all else, and returns its size in cells.
std::uint32_t keepLargestRegion(Grid<std::uint8_t> mask, Grid<std::uint8_t> labels)
{
    const Regions regions = labelRegions(mask.readOnly(), labels);
    if (regions.count == 0)
        return 0;
    // Labels of regions start at 1, so entry 0 is skipped. Of equally large regions the first
    // wins.
    const auto* largest = std::max_element(regions.sizes.data() + 1, regions.sizes.data() + 1 + regions.count);
    const auto label = largest - regions.sizes.data();
    std::ranges::transform(labels.cells, mask.cells.begin(), [&](std::uint8_t cell) { return cell == label; });
    return *largest;
}

template <typename Visit>
void forEachSetCell(Mask mask, Visit visit)
{
    for (int y = 0; y < mask.height; ++y) {
        for (int x = 0; x < mask.width; ++x) {
            if (mask.at(x, y))
                visit(x, y);
        }
    }
}

class BoundingBox {
public:
    void include(double x, double y)
    {
        left_ = std::min(left_, x);
        right_ = std::max(right_, x);
        top_ = std::min(top_, y);
        bottom_ = std::max(bottom_, y);
    }

    bool isFilledBy(std::uint32_t cells) const
    {
        // The box runs between cell centres and is a cell short each way: 10 by 6 full cells span
        // 9 * 5 = 45 against 60, and 15 is just under 35 % of 45. For 8 by 5, 28 against 40 is
        // already too far off.
        const double area = (right_ - left_) * (bottom_ - top_);
        return left_ < right_ && std::abs(area - cells) < kAreaTolerance * area;
    }

private:
    static constexpr double kAreaTolerance = 0.35;
    static constexpr double kFar = std::numeric_limits<float>::max();

    double left_ = kFar;
    double right_ = -kFar;
    double top_ = kFar;
    double bottom_ = -kFar;
};

/// Of the long axis, in radians, from the second moments.
double orientationOf(Mask patch, double centreX, double centreY)
{
    double elongation = 0;
    double skew = 0;
    forEachSetCell(patch, [&](int x, int y) {
        elongation += (x - centreX) * (x - centreX) - (y - centreY) * (y - centreY);
        skew += (x - centreX) * (y - centreY);
    });
    // Moments that nearly cancel count as 0, and atan2(0, 0) is 0, so a patch without a clear long
    // axis gets the angle 0.
    const auto significant = [](double moment) { return std::abs(moment) < 1 ? 0 : moment; };
    return std::atan2(2 * significant(skew), significant(elongation)) / 2;
}

/// `core` is the patch without its rim.
bool isRectangle(Mask patch, Mask core, std::uint32_t cells)
{
    BoundingBox upright;
    double centreX = 0;
    double centreY = 0;
    forEachSetCell(patch, [&](int x, int y) {
        upright.include(x, y);
        centreX += x;
        centreY += y;
    });
    if (upright.isFilledBy(cells))
        return true;
    centreX /= cells;
    centreY /= cells;

    const double angle = orientationOf(patch, centreX, centreY);
    const double degrees = std::abs(angle) * 180 / std::numbers::pi;
    if (degrees < 10 || degrees >= 81) // already upright
        return false;

    BoundingBox turned;
    const double cosine = std::cos(angle);
    const double sine = std::sin(angle);
    forEachSetCell(patch, [&](int x, int y) {
        // The rim is enough: a core cell has all its neighbours in the patch, so it is never the
        // outermost one.
        if (!core.at(x, y)) {
            turned.include(std::round(centreX + (x - centreX) * cosine + (y - centreY) * sine),
                           std::round(centreY - (x - centreX) * sine + (y - centreY) * cosine));
        }
    });
    return turned.isFilledBy(cells);
}

int levelAt(const std::array<std::uint32_t, Histogram::kBins>& bins, std::uint32_t total, double fraction)
{
    // Of 200 cells at 0.05 the rank is 10, so the result is the level of the eleventh darkest
    // cell.
    const auto rank = static_cast<std::uint32_t>(total * fraction);
    std::size_t level = 0;
    for (std::uint32_t count = bins[0]; count <= rank && level + 1 < bins.size();)
        count += bins[++level];
    return static_cast<int>(level);
}

bool isBlackAndWhite(Mask patch, std::uint32_t cells, const ColorGrid& colors, const ColorCorrection& correction)
{
    constexpr int kMinContrast = 30;
    constexpr int kMaxCast = 25;
    std::array<std::uint32_t, Histogram::kBins> lumas{};
    std::int64_t redExcess = 0;
    std::int64_t blueExcess = 0;
    forEachSetCell(patch, [&](int x, int y) {
        const Rgb color = correction.apply(colorAt(colors, patch.size(), x, y));
        // A quarter of the sum, not a third: a grey step of 40 in each channel moves it by 30,
        // just the least contrast.
        ++lumas[(color.r + color.g + color.b) >> 2];
        redExcess += color.r - color.g;
        blueExcess += color.b - color.g;
    });
    // The signed sums judge the mean cast, so opposite tints cancel out. For 100 cells each sum
    // must stay below 2500.
    return levelAt(lumas, cells, 0.95) - levelAt(lumas, cells, 0.05) >= kMinContrast &&
           std::max(std::abs(redExcess), std::abs(blueExcess)) < std::int64_t{kMaxCast} * cells;
}

} // namespace

BarcodeFinder::BarcodeFinder(GridSize maxGrid)
    : patch_(maxGrid.cellCount()), core_(maxGrid.cellCount()), labels_(maxGrid.cellCount())
{
}

bool BarcodeFinder::find(Mask edges, const ColorGrid& colors, const ColorCorrection& correction)
{
    // Close the gaps between the bars, drop what is thin, and restore the size of what is left.
    const auto patch = gridOver(patch_, edges.size());
    const auto core = gridOver(core_, edges.size());
    // Radius 1 closes gaps of up to two cells, and radius 2 then drops what is under five cells
    // wide. The radii cancel out over the three steps, which restores the size.
    dilate(edges, patch, 1);
    erode(patch.readOnly(), core, 2);
    dilate(core.readOnly(), patch, 1);

    const std::uint32_t cells = keepLargestRegion(patch, gridOver(labels_, edges.size()));
    // The count is tested first because isRectangle() divides by it.
    return cells > 0 && isRectangle(patch.readOnly(), core.readOnly(), cells) &&
           isBlackAndWhite(patch.readOnly(), cells, colors, correction);
}

} // namespace qv::aiq::dsd

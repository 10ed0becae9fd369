#include "aiq/ae/dark_regions.h"

#include <algorithm>
#include <cstdlib>

namespace qv::aiq::ae {

namespace {

/// Keeps the cells whose four neighbours, as far as they are in the grid, are set too.
void erode(Grid<const std::uint8_t> from, Grid<std::uint8_t> to)
{
    const int width = from.width;
    for (int y = 0; y < from.height; ++y) {
        const std::uint8_t* above = from.row(std::max(y - 1, 0)).data();
        const std::uint8_t* row = from.row(y).data();
        const std::uint8_t* below = from.row(std::min(y + 1, from.height - 1)).data();
        std::uint8_t* out = to.row(y).data();
        for (int x = 0; x < width; ++x)
            out[x] = above[x] & row[x] & below[x];
        for (int x = 1; x < width; ++x)
            out[x] &= row[x - 1];
        for (int x = 1; x < width; ++x)
            out[x - 1] &= row[x];
    }
}

} // namespace

DarkRegions::DarkRegions(GridSize maxGrid)
    : open_(maxGrid.cellCount()), labels_(maxGrid.cellCount()), maxPending_(std::max(maxGrid.width, 1))
{
    pending_.reserve(maxPending_);
}

void DarkRegions::begin(const LumaMap& luma, int darkLevel)
{
    luma_ = luma;
    // The brush fits where the dark cells survive as many erosions as it has steps. The labels serve as scratch.
    std::ranges::transform(luma.cells, open_.begin(), [darkLevel](std::uint8_t level) { return level <= darkLevel; });
    for (int step = 0; step < kBrushRadius; ++step) {
        erode(gridOver(open_, luma.size()).readOnly(), gridOver(labels_, luma.size()));
        open_.swap(labels_);
    }
    std::fill_n(labels_.begin(), luma.cells.size(), 0);
}

bool DarkRegions::isSeed(qv_aiq_point at, int seedLevel) const
{
    const bool inside = at.x >= kBrushRadius && at.x < luma_.width - kBrushRadius && at.y >= kBrushRadius &&
                        at.y < luma_.height - kBrushRadius;
    if (!inside || !gridOver(open_, luma_.size()).at(at.x, at.y))
        return false;

    const LumaMap claimed = labels();
    bool darkEnough = false;
    for (int y = at.y - kBrushRadius; y <= at.y + kBrushRadius; ++y) {
        const int reach = kBrushRadius - std::abs(y - at.y);
        for (int x = at.x - reach; x <= at.x + reach; ++x) {
            if (claimed.at(x, y) != 0)
                return false;
            darkEnough |= luma_.at(x, y) <= seedLevel;
        }
    }
    return darkEnough;
}

DarkRegion DarkRegions::grow(qv_aiq_point seed, std::uint8_t label)
{
    DarkRegion region{.seed = seed, .label = label, .centroid = seed, .bounds = {seed.x, seed.y, seed.x, seed.y}};
    Sums sums;
    const Grid<std::uint8_t> open = gridOver(open_, luma_.size());

    pending_.assign(1, seed);
    while (!pending_.empty()) {
        const auto [x, y] = pending_.back();
        pending_.pop_back();
        const auto row = open.row(y);
        if (!row[x])
            continue;
        int left = x;
        int right = x;
        while (left > 0 && row[left - 1])
            --left;
        while (right < open.width - 1 && row[right + 1])
            ++right;
        std::fill(row.begin() + left, row.begin() + right + 1, 0);
        paintRun(y, left, right, region, sums);
        pushRuns(y - 1, left, right);
        pushRuns(y + 1, left, right);
    }

    if (const std::int64_t count = region.cellCount; count > 0) {
        region.meanLevel = static_cast<float>(sums.level) / static_cast<float>(count);
        region.centroid = {static_cast<int>(sums.x / count), static_cast<int>(sums.y / count)};
    }
    return region;
}

/// Draws the brush along a row, over the cells that no region has yet.
void DarkRegions::paintRun(int y, int left, int right, DarkRegion& region, Sums& sums)
{
    const Grid<std::uint8_t> labels = gridOver(labels_, luma_.size());
    for (int row = std::max(y - kBrushRadius, 0); row <= std::min(y + kBrushRadius, labels.height - 1); ++row) {
        const int reach = kBrushRadius - std::abs(row - y);
        const int first = std::max(left - reach, 0);
        const int last = std::min(right + reach, labels.width - 1);
        const auto cells = labels.row(row);
        for (int x = first; x <= last; ++x) {
            if (cells[x] != 0)
                continue;
            cells[x] = region.label;
            ++region.cellCount;
            sums = {sums.level + luma_.at(x, row), sums.x + x, sums.y + row};
        }
        const qv_aiq_rect& bounds = region.bounds;
        region.bounds = {std::min(bounds.left, first), std::min(bounds.top, row), std::max(bounds.right, last),
                         std::max(bounds.bottom, row)};
    }
}

/// Notes the first cell of each open run of row `y` between two columns.
void DarkRegions::pushRuns(int y, int left, int right)
{
    if (y < 0 || y >= luma_.height)
        return;
    const auto row = gridOver(open_, luma_.size()).row(y);
    for (int x = left; x <= right; ++x) {
        if (row[x] && (x == left || !row[x - 1]) && pending_.size() < maxPending_)
            pending_.push_back({x, y});
    }
}

void DarkRegions::erase(const DarkRegion& region)
{
    const Grid<std::uint8_t> labels = gridOver(labels_, luma_.size());
    for (int y = region.bounds.top; y <= region.bounds.bottom; ++y) {
        const auto row = labels.row(y);
        std::replace(row.begin() + region.bounds.left, row.begin() + region.bounds.right + 1, region.label,
                     std::uint8_t{0});
    }
}

} // namespace qv::aiq::ae

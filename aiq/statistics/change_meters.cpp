/*
 * Measures how much the scene changes between frames, from 0 to 100. The luma meter averages how
 * far the cells moved from its stored map, and the focus meter counts the blocks whose mean
 * response moved clearly. Both replace their stored frame as they measure, so a second call for
 * the same frame would compare it with itself.
 */
#include "aiq/statistics/change_meters.h"

#include <algorithm>
#include <cstdlib>

namespace qv::aiq {
namespace {

constexpr std::uint64_t kFullChangeLevels = 8;
constexpr std::int64_t kBlockChangePercent = 15;

std::int64_t meanResponse(const FocusGrid& focus, int left, int top, GridSize block)
{
    std::int64_t sum = 1;
    for (int y = top; y < top + block.height; ++y)
        for (const std::int32_t response : focus.gridA().row(y).subspan(left, block.width))
            sum += std::max(response, 0);
    return sum / static_cast<std::int64_t>(block.cellCount());
}

bool differsClearly(std::int64_t a, std::int64_t b)
{
    // Relative to the larger value: 100 against 85 gives 15 and does not count, 100 against 84
    // gives 16 and does.
    return std::abs(a - b) * 100 / std::max({a, b, std::int64_t{1}}) > kBlockChangePercent;
}

} // namespace

int SceneChangeMeter::measure(const LumaMap& luma)
{
    std::uint32_t difference = 0;
    for (std::size_t i = 0; i < luma.cells.size(); ++i)
        difference += static_cast<std::uint32_t>(std::abs(luma.cells[i] - previous_[i]));
    std::copy(luma.cells.begin(), luma.cells.end(), previous_.begin());

    // A mean difference of 2 levels gives 25; 8 levels or more give 100.
    const std::uint64_t percent = std::uint64_t{difference} * 100 / (luma.cells.size() * kFullChangeLevels);
    filter_.push(static_cast<std::int32_t>(std::min<std::uint64_t>(percent, 100)));
    return filter_.value().value_or(0);
}

int FocusChangeMeter::measure(const FocusGrid& focus)
{
    // The division drops up to 7 columns at the right and 5 rows at the bottom.
    const GridSize block{focus.width / kBlocks.width, focus.height / kBlocks.height};
    if (block.cellCount() == 0)
        return 0;

    // The first frame only fills previous_, which still holds zeros.
    const bool hasHistory = filter_.count() > 0;
    const auto previous = gridOver(previous_, kBlocks);
    int changed = 0;
    for (int y = 0; y < kBlocks.height; ++y) {
        for (int x = 0; x < kBlocks.width; ++x) {
            const std::int64_t response = meanResponse(focus, x * block.width, y * block.height, block);
            if (hasHistory && differsClearly(response, previous.at(x, y)))
                ++changed;
            previous.at(x, y) = response;
        }
    }
    filter_.push(changed * 100 / static_cast<int>(kBlocks.cellCount()));
    return filter_.value().value_or(0);
}

} // namespace qv::aiq

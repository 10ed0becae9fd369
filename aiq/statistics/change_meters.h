// How much the scene changes from frame to frame, 0..100: in its luma, and in its sharpness, which follows motion.
#pragma once

#include "aiq/statistics/grids.h"
#include "common/temporal_filter.h"

#include <array>
#include <cstdint>
#include <vector>

namespace qv::aiq {

class SceneChangeMeter {
public:
    explicit SceneChangeMeter(std::size_t maxCells) : previous_(maxCells) {}

    /// The first frame is compared with black.
    int measure(const LumaMap& luma);

private:
    std::vector<std::uint8_t> previous_;
    TemporalFilter<std::int32_t> filter_{FilterKind::Mean, 3};
};

class FocusChangeMeter {
public:
    /// The percentage of blocks whose response changed. 0 for a grid with fewer cells than blocks along a side.
    int measure(const FocusGrid& focus);

private:
    static constexpr GridSize kBlocks{8, 6};

    std::array<std::int64_t, kBlocks.cellCount()> previous_{};
    TemporalFilter<std::int32_t> filter_{FilterKind::TrimmedMean, 5};
};

} // namespace qv::aiq

// Grows regions of dark cells with a diamond-shaped brush, so that thin dark lines neither start nor join regions.
#pragma once

#include "aiq/statistics/grids.h"

#include <qv/aiq.h>

#include <cstdint>
#include <vector>

namespace qv::aiq::ae {

struct DarkRegion {
    qv_aiq_point seed{};
    std::uint8_t label = 0;
    std::uint32_t cellCount = 0;
    float meanLevel = 0;
    qv_aiq_point centroid{};
    qv_aiq_rect bounds{}; ///< edges included
};

class DarkRegions {
public:
    /// The brush covers the cells within this many steps along rows and columns.
    static constexpr int kBrushRadius = 3;

    explicit DarkRegions(GridSize maxGrid);

    /// Forgets all regions. From now on cells up to `darkLevel` are dark. The cells of `luma` must stay valid.
    void begin(const LumaMap& luma, int darkLevel);

    /// Whether the brush, wholly inside the grid, covers only unclaimed dark cells and one as dark as `seedLevel`.
    bool isSeed(qv_aiq_point at, int seedLevel) const;

    /// Paints everywhere that the brush can slide to from `seed` without touching a bright cell. `label` is not 0.
    DarkRegion grow(qv_aiq_point seed, std::uint8_t label);

    /// Unpaints a region. It will not be grown again.
    void erase(const DarkRegion& region);

    /// 0 outside the regions.
    LumaMap labels() const { return gridOver(labels_, luma_.size()); }

private:
    struct Sums {
        std::int64_t level = 0;
        std::int64_t x = 0;
        std::int64_t y = 0;
    };

    void paintRun(int y, int left, int right, DarkRegion& region, Sums& sums);
    void pushRuns(int y, int left, int right);

    LumaMap luma_;
    std::vector<std::uint8_t> open_; ///< 1 where the brush fits and has not been yet
    std::vector<std::uint8_t> labels_;
    std::vector<qv_aiq_point> pending_;
    std::size_t maxPending_; ///< a region so ragged that it needs more ends early
};

} // namespace qv::aiq::ae

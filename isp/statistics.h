// From the ISP's sums to the 8-bit colour grid and the focus grid of the 3A library.
#pragma once

#include <qv/isp.h>

#include <cstdint>
#include <vector>

namespace qv::isp {

class StatisticsGrids {
public:
    StatisticsGrids(std::uint32_t maxWidth, std::uint32_t maxHeight);

    /// Leaves the grids as they are when it refuses the statistics.
    qv_status convert(const qv_isp_2_2_raw_statistics& raw);

    qv_aiq_color_grid& colour() { return colour_; }
    qv_aiq_focus_grid& focus() { return focus_; }

private:
    std::vector<qv_aiq_color_cell> cells_;
    std::vector<std::int32_t> responsesA_;
    std::vector<std::int32_t> responsesB_;
    qv_aiq_color_grid colour_{};
    qv_aiq_focus_grid focus_{};
};

} // namespace qv::isp

// A barcode is a solid rectangle of edges, at any angle, in black and white.
#pragma once

#include "aiq/statistics/histograms.h"

#include <vector>

namespace qv::aiq::dsd {

class BarcodeFinder {
public:
    explicit BarcodeFinder(GridSize maxGrid);

    /// `edges` is 1 where the frame has strong edges. It may differ from `colors` in size.
    bool find(Grid<const std::uint8_t> edges, const ColorGrid& colors, const ColorCorrection& correction);

private:
    std::vector<std::uint8_t> patch_;
    std::vector<std::uint8_t> core_;
    std::vector<std::uint8_t> labels_;
};

} // namespace qv::aiq::dsd

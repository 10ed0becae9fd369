// Tries a light's shading grid on a frame: takes out the correction that the statistics were gathered behind, puts
// that light's in, balances the result to grey, and measures the colour that is left.
#pragma once

#include "aiq/pa/shading_tables.h"

#include <optional>

namespace qv::aiq::pa {

struct CellRect {
    int left = 0;
    int top = 0;
    GridSize size;
};

class ShadingTrial {
public:
    /// `shading` must outlive it; `order` is a known one.
    ShadingTrial(const tuning::Shading& shading, tuning::BayerOrder order, GridSize maxGrid);

    /// Takes a frame that was corrected by `applied`. False before the first tables, and when a grid is too small to
    /// resample.
    bool load(const ColorGrid& frame, const GridCrop& crop, const ShadingTables& applied);

    /// Shades the frame for one light, and gives the colour left in all of it: 0 for none, at most 1. Nothing when it
    /// cannot be balanced.
    std::optional<float> tryLight(std::size_t grid);

    /// The same for a part of the frame as last shaded, balanced by itself. Its last row and column are a margin.
    std::optional<float> colorLeftIn(const CellRect& region) const;

private:
    /// Gr, R, B and Gb at the size of the statistics.
    template <typename T>
    using Planes = std::array<std::vector<T>, kBayerChannels>;

    struct Color {
        float red = 0;
        float green = 0;
        float blue = 0;
    };

    bool fitLights(GridSize size, const GridCrop& crop);
    bool fitApplied(const ShadingTables& applied);
    std::optional<float> colorLeft(const CellRect& cells, std::size_t area) const;

    const tuning::Shading& shading_;
    tuning::BayerOrder order_;

    GridSize size_; ///< what `lightGains_` are fitted to; empty when they are not
    GridCrop crop_;
    std::vector<Planes<std::uint16_t>> lightGains_;
    std::vector<std::uint16_t> cropped_;
    std::vector<std::uint16_t> appliedGains_;
    Planes<float> unshading_; ///< the factor that takes out the applied gain; 0 where none was applied
    // The tables that `unshading_` was fitted from, plane by plane in the sensor's order; empty when none are.
    GridSize fittedFromSize_;
    std::vector<std::uint16_t> fittedFrom_;
    Planes<float> unshaded_;
    std::vector<Color> shaded_;
};

} // namespace qv::aiq::pa

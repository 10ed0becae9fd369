// Turns the estimate into a white point on the locus: the mean of the cells that lie in the bands near the estimate.
// The fewer such cells there are, the more it falls back, first to that mean kept within the inner band, then to the
// estimate kept within it.
#pragma once

#include "aiq/awb/band_map.h"
#include "aiq/awb/search_range.h"
#include "tuning/makernote.h"

namespace qv::aiq::awb {

struct Refined {
    Point white;
    float greyEvidence = 0; ///< grows with the share of the cells that lie in the bands
};

class Refinement {
public:
    /// The tuning and the locus must outlive this. `record` may be null.
    Refinement(const Tuning& tuning, const Locus& locus, const Record* record, tuning::Makernote makernote);

    /// `cells` are those of a GridSample.
    Refined refine(const Point& estimate, std::span<const Point> cells, std::int32_t brightness,
                   const qv_aiq_cct_range& restriction);

private:
    struct BandCells {
        WeightedMean colors;
        float bandWeight = 0; ///< their weight without regard to their levels
    };

    Point clampedEstimate(const Point& estimate, const BlendedLocus& locus, Intervals range) const;
    BandCells gather(std::span<const Point> cells) const;
    float levelWeight(const Point& cell) const;
    float greyEvidence(const BandCells& found, std::size_t cellCount, std::int32_t brightness) const;
    void noteSearch(const qv_aiq_cct_range& restriction, std::int32_t brightness, const BlendedLocus& locus,
                    Intervals range);

    const Tuning& tuning_;
    const Locus& locus_;
    tuning::Makernote makernote_;
    SearchRange search_;
    BandMap bands_;
    std::vector<Point> notedOutline_;
};

} // namespace qv::aiq::awb

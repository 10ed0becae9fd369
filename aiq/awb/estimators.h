// A first guess at the light, from the frame alone. Each estimator has its own idea of what is grey:
//
//   brightest cell       a highlight mirrors the light
//   grey world           the scene averages to grey; trusted the more, the more contrast it has
//   weighted grey world  the same, favouring cells near the locus
//   occupancy            the levels that occur at all average to grey, however large an area each covers
//   gamut                the right light leaves the widest range of colours (gamut_estimator.h)
#pragma once

#include "aiq/awb/gamut_estimator.h"
#include "aiq/awb/grid_sample.h"

namespace qv::aiq::awb {

class Estimators {
public:
    /// The tuning and the locus, which may be null, must outlive this.
    Estimators(const Tuning& tuning, const Locus* locus, std::size_t maxCells);

    /// The weighted mean of the estimators. Nothing when the sample has too few cells.
    std::optional<Point> estimate(const FrameStatistics& frame, const GridSample& sample);

private:
    const Tuning& tuning_;
    std::optional<GamutEstimator> gamut_; ///< only with a locus and a weight
};

/// How far the estimate is to be believed, 0..1: fully once any other estimator outweighs the brightest cell.
float estimatorConfidence(const Tuning& tuning);

} // namespace qv::aiq::awb

// Tries each light of the locus on the outline of the frame's colours. A wrong light pushes them out of the range that
// a picture can show, so the right one is among those that leave the largest area.
#pragma once

#include "aiq/awb/locus.h"
#include "aiq/statistics/color_calibration.h"

namespace qv::aiq::awb {

class GamutEstimator {
public:
    /// The tuning and the locus must outlive the estimator.
    GamutEstimator(const Tuning& tuning, const Locus& locus, std::size_t maxCells);

    /// Nothing when the colours span no area.
    std::optional<Point> estimate(std::span<const Point> cells, const ColorCalibration& colors);

private:
    float areaUnder(const LocusPoint& light, std::span<const Point> outline, const ColorCalibration& colors) const;
    int likeliestInterval() const;

    const Tuning& tuning_;
    const Locus& locus_;
    chroma::HullBuilder hull_;
    std::vector<float> areas_; ///< for each point of the locus
};

} // namespace qv::aiq::awb

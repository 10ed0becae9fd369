// The filters that the ISP applies along one direction: a complex sinusoid under two complementary raised-cosine
// windows, so that every area lies under one whole window. The phase of its sum moves with the picture.
#pragma once

#include "dvs/measurement_grid.h"

namespace qv::dvs {

class DetectCoefficients {
public:
    /// All zero.
    explicit DetectCoefficients(int count) : entries_(count) {}

    void compute(float areaSize, float waveLength);
    void copyTo(const qv_dvs2_coefficient_planes& planes) const;

    /// For each quad, its Q13 coefficient in each plane.
    const std::vector<std::array<std::int16_t, kPlanes>>& entries() const { return entries_; }
    int count() const { return static_cast<int>(entries_.size()); }

private:
    std::vector<std::array<std::int16_t, kPlanes>> entries_;
};

} // namespace qv::dvs

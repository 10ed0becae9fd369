/*
 * Tabulates a sinusoid under a squared-cosine and a squared-sine window in Q13, and hands the
 * table out plane by plane.
 */
#include "dvs/detect_coefficients.h"

#include "dvs/fixed_point.h"

#include <numbers>

namespace qv::dvs {

void DetectCoefficients::compute(float areaSize, float waveLength)
{
    using std::numbers::pi;
    for (std::size_t index = 0; index < entries_.size(); ++index) {
        const auto distance = static_cast<double>(index + 1);
        // The two windows add up to 1. For an area size of 64, distance 64 gives an angle of pi/2,
        // where the even one is 0 and the odd one 1.
        const double windowAngle = distance * (pi / 2) / areaSize;
        const double even = std::cos(windowAngle) * std::cos(windowAngle);
        const double odd = std::sin(windowAngle) * std::sin(windowAngle);
        const double phase = distance * (2 * pi) / waveLength;
        const double cosine = std::cos(phase);
        const double sine = std::sin(phase);
        // The order must match inPlaneOrder(), since copyTo() pairs the two by index.
        entries_[index] = {toQ13(even * cosine), toQ13(even * sine), toQ13(odd * cosine), toQ13(odd * sine)};
    }
}

void DetectCoefficients::copyTo(const qv_dvs2_coefficient_planes& planes) const
{
    const auto targets = inPlaneOrder(planes);
    for (std::size_t plane = 0; plane < kPlanes; ++plane) {
        for (std::size_t index = 0; index < entries_.size(); ++index)
            targets[plane][index] = entries_[index][plane];
    }
}

} // namespace qv::dvs

// The middle of the inner band over the common lights, 3000 to 8000 K. The nearer a colour lies, the more it counts in
// the weighted grey-world estimate.
#pragma once

#include "aiq/awb/locus.h"

#include <vector>

namespace qv::aiq::awb {

class MidLine {
public:
    /// Without a locus, or one that has no common light, every colour weighs 1.
    explicit MidLine(const Locus* locus);

    /// 1 on the line, falling to 0 about as far from it as 4000 K lies from 6500 K.
    float weightOf(const Point& color) const;

private:
    /// Points whose distances are compared at once.
    static constexpr std::size_t kBlock = 4;

    float distanceTo(const Point& color) const;
    std::size_t firstNoNearer(const Point& color) const;

    std::vector<Point> points_; ///< tagged with their temperature
    // Their coordinates apart: the first point, then whole blocks, the last filled up with points at infinity. The
    // first of those lies no nearer than any point, so that the walk ends there at the latest.
    std::vector<float> xs_;
    std::vector<float> ys_;
    float reach_ = 1;
};

} // namespace qv::aiq::awb

// The middle of the inner band over the common lights, 3000 to 8000 K. The nearer a colour lies, the more it counts in
// the weighted grey-world estimate.
#pragma once

#include "aiq/awb/locus.h"

namespace qv::aiq::awb {

class MidLine {
public:
    /// Without a locus, or one that has no common light, every colour weighs 1.
    explicit MidLine(const Locus* locus);

    /// 1 on the line, falling to 0 about as far from it as 4000 K lies from 6500 K.
    float weightOf(const Point& color) const;

private:
    float distanceTo(const Point& color) const;

    std::vector<Point> points_; ///< tagged with their temperature
    float reach_ = 1;
};

} // namespace qv::aiq::awb

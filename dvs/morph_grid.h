// Where the corners of the output's blocks lie in the source. Each corner of the chroma grid is moved by the
// correction, sheared against the rolling shutter, zoomed and bent by the lens; the luma grid is interpolated.
#pragma once

#include "dvs/measurement_grid.h"

namespace qv::dvs {

struct Warp {
    PerAxis correction{};
    PerAxis rollingShutter{};
    float inverseMagnification = 1; ///< the share of the source that the output shows
    LensDistortion lens;
};

/// The corners of one plane's blocks.
struct PointGrid {
    Extent block; ///< pixels
    Extent size;  ///< points: one more than blocks each way
    std::vector<Point> points;

    Point at(int column, int row) const { return points[row * size.columns + column]; }
    void copyTo(std::uint32_t* xs, std::uint32_t* ys) const;
};

class MorphGrid {
public:
    /// Throws for impossible block sizes. The source's and the output's size must be possible ones.
    MorphGrid(const qv_dvs2_setup& setup, const Printer& print);

    void compute(const Warp& warp);
    bool isComputed() const { return isComputed_; }

    /// In source pixels of that plane.
    const PointGrid& luma() const { return luma_; }
    const PointGrid& chroma() const { return chroma_; }

    /// The chroma grid in the output, in units of half its diagonal from its centre.
    const std::vector<Point>& outputPoints() const { return outputPoints_; }

private:
    void interpolateLuma();

    Point sourceCentre_;
    float sourceUnit_;
    Point shift_;
    Extent lumaSteps_; ///< luma blocks in a chroma block
    std::vector<Point> outputPoints_;
    PointGrid chroma_;
    PointGrid luma_;
    bool isComputed_ = false;
};

} // namespace qv::dvs

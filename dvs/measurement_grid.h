// Where motion is measured. The ISP sums over square cells; the library joins cells into areas that are twice as long
// in the direction they measure as across it, and that overlap by half. Each area is one sample of the motion.
#pragma once

#include "dvs/tuning.h"

namespace qv::dvs {

struct Extent {
    int columns = 0;
    int rows = 0;

    int count() const { return columns * rows; }
    bool operator==(const Extent&) const = default;
};

enum class Direction { Horizontal, Vertical };

/// The planes of one direction. The windows peak at the even or the odd multiples of the area size.
enum Plane : std::size_t { kEvenCosine, kEvenSine, kOddCosine, kOddSine };
inline constexpr std::size_t kPlanes = 4;

/// The planes of a caller's record, in the order of Plane.
template <typename Planes>
auto inPlaneOrder(const Planes& planes)
{
    return std::array{planes.even_cosine, planes.even_sine, planes.odd_cosine, planes.odd_sine};
}

struct Area {
    Direction direction;
    int column;
    int row;
};

struct MeasurementGrid {
    /// Throws when the setup asks for motion that cannot be measured. The source's size must be a possible one.
    MeasurementGrid(const qv_dvs2_setup& setup, const ResolutionEntry& resolution, const Printer& print);

    /// In units of half the diagonal, from the centre.
    Point centreOf(const Area& area) const;
    float inverseCellsPerArea() const { return 1 / (2.0f * gridPerArea * gridPerArea); }

    qv_dvs2_size_bq source;
    float unitLength; ///< half the diagonal, in quads
    int cellSize;     ///< quads
    int gridPerArea;
    float areaSize = 0; ///< the short side, in quads
    float waveLength;   ///< quads
    Extent cells;
    Extent horizontalAreas;
    Extent verticalAreas;
    std::vector<Area> areas; ///< the order of all samples: horizontal before vertical, each row by row
};

} // namespace qv::dvs

// From the tuning's few, unevenly spaced locus points ("nodes") to points at equal steps along the curve.
#pragma once

#include "aiq/awb/locus.h"

namespace qv::aiq::awb {

/// A place between two nodes.
struct Station {
    std::size_t behind = 0; ///< the warmer node; the cooler one follows it
    float behindWeight = 1;
    float aheadWeight = 0;
    std::uint32_t cct = 0;
};

/// The first `count` points of a table, turned round to run from warm to cool.
std::vector<LocusPoint> nodesOf(const Record::LocusTable& table, std::size_t count);

/// Along the middle of the inner band, from the first node to the last. At least two nodes and two stations.
std::vector<Station> spaceEvenly(std::span<const LocusPoint> nodes, std::size_t count);

std::vector<LocusPoint> resample(std::span<const LocusPoint> nodes, std::span<const Station> stations);

/// Where resampling has cut off a corner of a band, moves the nearest point out along its cross-section.
void restoreCorners(std::span<LocusPoint> points, std::span<const LocusPoint> nodes, std::span<const Station> stations);

} // namespace qv::aiq::awb

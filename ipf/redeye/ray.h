// Finds edges along a straight line of pixels. A window slides outward from the origin; the difference between the
// means of its two halves is the edge strength at its middle, and the peaks of that profile are the edges.
#pragma once

#include "ipf/redeye/image.h"

#include <vector>

namespace qv::redeye {

/// What happens at an edge, on the way from the origin.
enum class Change { CrFalls, CrRises, LumaRises };

enum class EdgeOrder { NearestFirst, StrongestFirst };

struct EdgeSearch {
    Change change;
    int maxSteps;   ///< the walk ends once the window reaches this far
    int halfWindow; ///< 1 to 4 samples
    EdgeOrder order = EdgeOrder::NearestFirst;
};

struct Edge {
    int step; ///< from the origin
    int strength;
};

struct Ray {
    Point origin;    ///< inside the image
    Point direction; ///< each part -1, 0 or 1

    Point at(int step) const { return origin + direction * step; }
};

/// The three strongest edges at most, all inside the image. Even a flat line has one: the result is empty only when
/// the ray leaves the image before the window is full.
std::vector<Edge> findEdges(const Image& image, const Ray& ray, const EdgeSearch& search);

/// How far a normal edge may lie, judged from a set of edge distances: as far above their median as the least of
/// them is below it. The set is not empty.
int usualReach(std::vector<int> distances);

} // namespace qv::redeye

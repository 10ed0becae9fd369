// A face passes the cascade at several neighbouring places and sizes, a false alarm seldom does. Raw hits are
// therefore gathered into groups, and only a group with enough hits counts as a face.
#pragma once

#include "face/src/bounded_list.h"
#include "face/src/geometry.h"

namespace qv::face {

struct HitGroup {
    Box box;
    int hits = 0;
    int bestCost = 0;
    int weight = 0; ///< of the hits that have shaped the box
    bool alive = true;
};

class HitGroups {
public:
    void clear() { groups_.clear(); }

    /// `weight` is how far the cost lies below the threshold.
    void add(const Box& box, int cost, int weight);

    const HitGroup* begin() const { return groups_.begin(); }
    const HitGroup* end() const { return groups_.end(); }

private:
    bool join(const Box& box, int cost, int weight);
    void absorbNeighbours();

    BoundedList<HitGroup, 100> groups_;
};

} // namespace qv::face

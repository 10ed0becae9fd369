#include "face/src/hit_groups.h"

namespace qv::face {
namespace {

/// Whether the boxes still touch when each has lost 1 / `parts` of its width on every side.
bool coresTouch(const Box& a, const Box& b, int parts)
{
    const Box first = a.widened(-(a.width() / parts));
    const Box second = b.widened(-(b.width() / parts));
    return std::max(first.left, second.left) <= std::min(first.right, second.right) &&
           std::max(first.top, second.top) <= std::min(first.bottom, second.bottom);
}

Box weightedMean(const Box& a, std::int64_t weightA, const Box& b, std::int64_t weightB)
{
    const auto mean = [&](int Box::*edge) {
        return static_cast<int>((a.*edge * weightA + b.*edge * weightB) / (weightA + weightB));
    };
    return {mean(&Box::left), mean(&Box::top), mean(&Box::right), mean(&Box::bottom)};
}

} // namespace

void HitGroups::add(const Box& box, int cost, int weight)
{
    if (!join(box, cost, weight))
        groups_.add({.box = box, .hits = 1, .bestCost = cost, .weight = weight});
    absorbNeighbours();
}

bool HitGroups::join(const Box& box, int cost, int weight)
{
    for (HitGroup& group : groups_) {
        if (!group.alive || !coresTouch(group.box, box, 4))
            continue;
        ++group.hits;
        if (cost < group.bestCost) {
            group.box = weightedMean(group.box, group.weight, box, weight);
            group.weight += weight;
            group.bestCost = cost;
        }
        return true;
    }
    return false;
}

void HitGroups::absorbNeighbours()
{
    for (HitGroup* earlier = groups_.begin(); earlier != groups_.end(); ++earlier) {
        if (!earlier->alive)
            continue;
        for (HitGroup* later = earlier + 1; later != groups_.end(); ++later) {
            // An absorbed group is passed over: its hits live on in the winner, and would be counted again.
            if (!later->alive || !coresTouch(earlier->box, later->box, 8))
                continue;
            HitGroup* loser = earlier->bestCost > later->bestCost ? earlier : later;
            HitGroup* winner = loser == earlier ? later : earlier;
            winner->hits += loser->hits;
            loser->alive = false;
        }
    }
}

} // namespace qv::face

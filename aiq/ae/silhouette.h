// How much a region looks like a head and shoulders, judged from its two projections.
//
// Across the body the head is a round bump on the shoulders. Along the body the width steps up where the shoulders
// begin. Each score is a product of fuzzy tests of proportions, 0..1.
#pragma once

#include <span>

namespace qv::aiq::ae {

/// Indices into a profile, both included.
struct Extent {
    int first = 0;
    int last = 0;

    int length() const { return last - first + 1; }
    bool empty() const { return last <= first; }
};

struct Silhouette {
    float score = 0;
    Extent headAcross;
    Extent headAlong;
};

/// `across` counts the region's cells at each position across the body, and `along` at each position along it, from
/// the head's side to the feet's unless `reversed`. `along` is left in the former order. Neither is empty.
Silhouette judgeSilhouette(std::span<const int> across, std::span<int> along, bool reversed);

} // namespace qv::aiq::ae

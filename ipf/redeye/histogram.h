// The levels of one channel over a set of colours, and the band of levels that most of them share.
#pragma once

#include "ipf/redeye/colour.h"
#include "ipf/redeye/region.h"

#include <array>
#include <optional>

namespace qv::redeye {

class Histogram {
public:
    Histogram(std::span<const YCbCr> colours, Channel channel);

    /// The most frequent level; the highest of equals.
    int mode() const;

    /// The highest level up to which no more than `sharePercent` of the colours lie; at least 0.
    int levelBelowShare(int sharePercent) const;

    /// Widens a band from `start`, always toward the fuller bin, until it holds more than `sharePercent` of the colours
    /// or is wider than `maxWidth`. Empty bins at its ends are left out. Nothing when it holds less than a fifth.
    std::optional<Span> band(int start, int sharePercent, int maxWidth) const;

private:
    int share(int sharePercent) const;

    std::array<int, 256> bins_{};
    int count_;
};

} // namespace qv::redeye

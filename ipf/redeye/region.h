// A small set of pixels, kept as rows of horizontal spans, and the flood fill that grows one.
#pragma once

#include "ipf/redeye/image.h"

#include <functional>
#include <span>
#include <vector>

namespace qv::redeye {

/// Both ends are included.
struct Span {
    int first;
    int last;

    bool contains(int position) const { return position >= first && position <= last; }
    bool overlaps(Span other) const { return first <= other.last && other.first <= last; }
};

struct Growth {
    Point seed;
    int lastSeedColumn; ///< if the seed fails the test, the first pixel up to here that passes takes its place
    Rect extent;        ///< the region spreads no further
    std::function<bool(YCbCr)> admits;
};

/// Never empty.
class Region {
public:
    static constexpr int kLongestSide = 128;
    static constexpr std::size_t kMaxSpansInRow = 10;

    /// The admitted pixels that hang together with the seed by their sides. Nothing when there are none, or when the
    /// extent is longer than kLongestSide.
    static std::optional<Region> grow(const Image& image, const Growth& growth);

    /// Without the pixels that are more than `lumaRange` brighter than the darkest.
    Region darkPart(const Image& image, int lumaRange) const;

    /// Left to right. `y` is a row of bounds(); only darkPart() leaves rows without spans.
    std::span<const Span> spansAt(int y) const { return rows_[y - top_]; }

    Rect bounds() const;
    int area() const { return areaWithin(bounds()); }
    int areaWithin(const Rect& limit) const;

    /// The first pixel with the highest Cr.
    Point reddestPixel(const Image& image) const;

private:
    using Row = std::vector<Span>;

    Region(int top, std::vector<Row> rows) : top_(top), rows_(std::move(rows)) {}

    int bottom() const { return top_ + static_cast<int>(rows_.size()) - 1; }
    void sweep(const Image& image, const Growth& growth, int direction);

    template <typename Visit>
    void forEachPixel(Visit&& visit) const;

    int top_;
    std::vector<Row> rows_;
};

} // namespace qv::redeye

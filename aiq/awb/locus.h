// The locus is the curve that white points follow as the light goes from warm to cool. Three bands lie around it, one
// within the other; the narrower the band that holds a colour, the likelier it is a grey.
//
// The tuning gives the bands at a few temperatures, in one table for each scene brightness. Here they are resampled at
// equal steps along the curve. Interval i lies between points i and i + 1.
#pragma once

#include "aiq/awb/awb_tuning.h"
#include "aiq/awb/plane.h"

#include <array>
#include <optional>
#include <vector>

namespace qv::aiq::awb {

enum Band : std::size_t { kInner, kMiddle, kOuter, kBandCount };

/// A cut across one band. Cooler lights lie on the left of first -> second.
struct CrossSection {
    Point first;  ///< the green side: lower R/G and B/G
    Point second; ///< the magenta side

    Point middle() const { return midpoint(first, second); }
    chroma::Segment segment() const { return {first, second}; }
};

inline CrossSection weightedSum(const CrossSection& a, float aWeight, const CrossSection& b, float bWeight)
{
    return {weightedSum(a.first, aWeight, b.first, bWeight), weightedSum(a.second, aWeight, b.second, bWeight)};
}

struct LocusPoint {
    std::array<CrossSection, kBandCount> bands;
    Point centre; ///< of the middle band
    std::uint32_t cct = 0;
};

/// The colours that may be a grey under any light at all, as ratios x 1024. The bounds themselves are outside.
struct ColorBox {
    int minRed = 102;
    int maxRed = 2048;
    int minBlue = 102;
    int maxBlue = 2048;
};

/// Where a colour lies along the locus.
struct LocusPosition {
    int interval = 0;
    float warmShare = 0; ///< 1 at the interval's first point, 0 at its last

    /// Exactly on a cross-section, which is where every colour beyond an end of the locus is placed.
    bool atAnEnd() const { return warmShare == 0 || warmShare == 1; }
};

/// The locus for one scene brightness: a mixture of the two tables around it.
struct BlendedLocus {
    std::span<const LocusPoint> dimmer;
    std::span<const LocusPoint> brighter;
    TablePosition tables;

    Point centre(int point) const;
    CrossSection section(Band band, int point) const;
    CrossSection section(Band band, const LocusPosition& position) const;
};

class Locus {
public:
    /// Nothing without a table of two points, or when a band collapses to a line.
    static std::optional<Locus> build(const Record& record, const Tuning& tuning);

    /// Of the first table, from warm to cool. All look-ups but forBrightness() use these.
    std::span<const LocusPoint> points() const { return tables_.front(); }
    int lastInterval() const { return static_cast<int>(points().size()) - 2; }
    const ColorBox& box() const { return box_; }

    /// The nearest interval for a temperature beyond the ends.
    int intervalOf(std::uint32_t cct) const;
    LocusPosition positionOf(const Point& color) const;

    /// The middle of the interval that holds a temperature, in the middle band.
    Point whiteAt(std::uint32_t cct) const;
    /// The middle of an interval, in the inner band.
    Point innerCentre(int interval) const;

    BlendedLocus forBrightness(std::int32_t brightness) const;

private:
    Locus() = default;

    std::vector<std::vector<LocusPoint>> tables_;
    std::vector<std::int32_t> brightnesses_;
    std::vector<chroma::Segment> dividers_; ///< across the middle band, at each point
    ColorBox box_;
};

} // namespace qv::aiq::awb

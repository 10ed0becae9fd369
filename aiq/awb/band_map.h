// The three bands over a search range, laid out so that a colour's band is found with a few side tests.
//
// Cross-sections cut the range into slices. The middle and outer bands may reach a little beyond both ends of the
// range, which adds slices that lack the narrower bands:
//
//     | outer | outer, middle | all three | ... | all three | outer, middle | outer |
#pragma once

#include "aiq/awb/search_range.h"

namespace qv::aiq::awb {

class BandMap {
public:
    /// `tuning` must outlive the map.
    explicit BandMap(const Tuning& tuning);

    void layOut(const BlendedLocus& locus, Intervals range);

    /// The narrowest band that holds the colour.
    std::optional<Band> bandOf(const Point& color) const;

private:
    /// The two sides of a band within a slice, each running from warm to cool.
    struct Corridor {
        chroma::Segment greenSide;
        chroma::Segment magentaSide;
    };

    struct Slice {
        Band narrowest = kInner;
        std::array<Corridor, kBandCount> bands{};
    };

    static Corridor corridor(const CrossSection& warm, const CrossSection& cool);
    void enclose(const CrossSection& outer);
    const Slice* sliceOf(const Point& color) const;

    const Tuning& tuning_;
    std::vector<chroma::Segment> cuts_; ///< slice i lies between cuts i and i + 1
    std::vector<Slice> slices_;
    Point lowest_; ///< the corners of the box around the outer band
    Point highest_;
};

} // namespace qv::aiq::awb

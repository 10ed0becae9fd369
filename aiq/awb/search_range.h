// Chooses the stretch of the locus in which to look for greys: a short window around the estimate, kept within the
// lights that occur at the scene's brightness and those that the mode allows.
#pragma once

#include "aiq/awb/locus.h"
#include "common/temporal_filter.h"

namespace qv::aiq::awb {

/// Of the locus, both ends included.
struct Intervals {
    int first = 0;
    int last = 0;
};

/// {0, 0} restricts nothing.
constexpr bool restricts(const qv_aiq_cct_range& range)
{
    return range.low != 0 || range.high != 0;
}

class SearchRange {
public:
    /// The tuning and the locus must outlive this. `record` may be null.
    SearchRange(const Tuning& tuning, const Locus& locus, const Record* record);

    /// At least one interval, and all of them on the locus. Without a restriction it is smoothed over the last calls.
    Intervals choose(const Point& estimate, std::int32_t brightness, const qv_aiq_cct_range& restriction);

    /// The part of `allowed` that is nearest to `wanted` and about as long as the tuning asks.
    Intervals merge(Intervals allowed, Intervals wanted) const;

private:
    Intervals plausibleAt(std::int32_t brightness) const;
    Intervals windowAround(const Point& estimate) const;
    Intervals shortened(Intervals range) const;
    Intervals smoothed(Intervals range);

    const Tuning& tuning_;
    const Locus& locus_;
    int daylightInterval_;
    std::vector<std::int32_t> brightnesses_;
    std::vector<std::int32_t> lowestCcts_;
    std::vector<std::int32_t> highestCcts_;
    TemporalFilter<std::int32_t> filter_;
};

} // namespace qv::aiq::awb

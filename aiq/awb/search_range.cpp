/*
 * A call to choose() starts from the span that plausibleAt() reads from the record's tables,
 * narrows it to a window around the estimate, and ends in either the restriction or the filter.
 * merge() does the narrowing at both steps, and its first argument is the bound that wins. Calls
 * under a restriction leave the filter untouched, so it holds unrestricted ranges alone.
 */
#include "aiq/awb/search_range.h"

#include "aiq/awb/estimators.h"
#include "common/numeric.h"

namespace qv::aiq::awb {
namespace {

/// Of daylight, against an estimate that is fully believed.
constexpr float kDaylightPull = 0.1F;

} // namespace

SearchRange::SearchRange(const Tuning& tuning, const Locus& locus, const Record* record)
    : tuning_(tuning), locus_(locus), daylightInterval_(locus.intervalOf(tuning.daylightCct)),
      filter_(FilterKind::TrimmedMean, tuning.rangeFilterLength, 2)
{
    // Empty tables make plausibleAt() allow the whole locus.
    if (!record)
        return;
    for (const Record::BrightnessRange& entry : record->brightnessRanges) {
        brightnesses_.push_back(saturate<std::int32_t>(entry.brightness));
        lowestCcts_.push_back(entry.lowestCct);
        highestCcts_.push_back(entry.highestCct);
    }
}

Intervals SearchRange::choose(const Point& estimate, std::int32_t brightness, const qv_aiq_cct_range& restriction)
{
    Intervals range = plausibleAt(brightness);
    if (range.last - range.first >= tuning_.minSearchLength) {
        // With an estimate at kUnity there is nothing to centre on: merging the span with itself
        // merely cuts it to the search length, towards daylight.
        if (!chroma::samePlace(estimate, kUnity))
            range = merge(range, windowAround(estimate));
        else if (!restricts(restriction))
            range = merge(range, range);
    }

    if (restricts(restriction))
        range = merge({locus_.intervalOf(restriction.low), locus_.intervalOf(restriction.high)}, range);
    else
        range = smoothed(range);

    // The ends are smoothed separately and could cross; using first as the lower bound of last
    // keeps at least one interval.
    const int first = std::clamp(range.first, 0, locus_.lastInterval());
    return {first, std::clamp(range.last, first, locus_.lastInterval())};
}

Intervals SearchRange::merge(Intervals allowed, Intervals wanted) const
{
    const int least = tuning_.minSearchLength;
    // Too little of the wanted stretch lies below the allowed top, so the topmost allowed
    // intervals are taken. With a least length of 5, 10..40 allowed and 38..60 wanted give 36..40.
    if (allowed.last - wanted.first < least)
        return {std::max(allowed.first, allowed.last - least + 1), allowed.last};
    if (wanted.last - allowed.first < least)
        return {allowed.first, std::min(allowed.last, allowed.first + least - 1)};
    return shortened({std::max(allowed.first, wanted.first), std::min(allowed.last, wanted.last)});
}

Intervals SearchRange::plausibleAt(std::int32_t brightness) const
{
    if (brightnesses_.empty())
        return {0, locus_.lastInterval()};
    const auto intervalFrom = [&](const std::vector<std::int32_t>& ccts) {
        return locus_.intervalOf(saturate<std::uint32_t>(interpolateTable(brightnesses_, ccts, brightness)));
    };
    return {intervalFrom(lowestCcts_), intervalFrom(highestCcts_)};
}

Intervals SearchRange::windowAround(const Point& estimate) const
{
    const int length = tuning_.searchLength;
    const int centred =
        std::clamp(locus_.positionOf(estimate).interval - length / 2, 0, locus_.lastInterval() - length + 1);

    const float confidence = estimatorConfidence(tuning_);
    const float pull = (1 - confidence) * kDaylightPull;
    // A weighted mean of two starts. With confidence 0.5 the pull is 0.05, so a start at 40 and
    // daylight at 62 give 23.1 / 0.55 = 42; with confidence 1 there is no pull.
    const float pulled =
        (static_cast<float>(centred) * confidence + static_cast<float>(daylightInterval_) * pull) / (confidence + pull);
    const int first = saturate<int>(pulled + 0.5F);
    return {first, first + length - 1};
}

/// Cuts a range down to the search length, keeping the part that is nearest to daylight.
Intervals SearchRange::shortened(Intervals range) const
{
    const int length = tuning_.searchLength;
    const int width = range.last - range.first + 1;
    if (width <= length)
        return range;

    int first = range.first;
    if (daylightInterval_ >= range.last) {
        first = range.last - length + 1;
    } else if (daylightInterval_ > range.first) {
        const int upToDaylight = daylightInterval_ - range.first + 1;
        // For 0..99, a length of 20 and daylight at 25, 26 of the 100 intervals reach up to
        // daylight, so 1140 / 200 gives 5 of the 20, and the result is 21..40.
        const int kept = (2 * upToDaylight * length + width) / (2 * width); // in proportion, rounded
        first = daylightInterval_ - kept + 1;
    }
    return {first, first + length - 1};
}

Intervals SearchRange::smoothed(Intervals range)
{
    std::array<std::int32_t, 2> ends{range.first, range.last};
    filter_.push(ends);
    filter_.get(ends);
    return {ends[0], ends[1]};
}

} // namespace qv::aiq::awb

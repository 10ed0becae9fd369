/*
 * Cuts a range of the locus into slices and sorts colours into bands by side tests against lines.
 * layOut rebuilds cuts, slices and the enclosing box from warm to cool, and bandOf answers from
 * the latest layout. A query narrows down: the box rejects distant colours, sliceOf finds the
 * place along the range, and the slice's sides give the band.
 */
#include "aiq/awb/band_map.h"

#include <algorithm>

namespace qv::aiq::awb {
namespace {

// Two at either end, when both wider bands extend. A locus of 28 points has 27 intervals, so at
// most 31 slices and 32 cuts.
constexpr std::size_t kMaxExtraSlices = 4;

bool extends(float extension)
{
    return extension > 1.00001F;
}

/// One end of a range, with where the two wider bands stop beyond it.
struct RangeEnd {
    CrossSection middle;
    CrossSection outer;
    CrossSection middleTip;
    CrossSection outerTip;
};

RangeEnd rangeEnd(const BlendedLocus& locus, int point, int neighbour, const Tuning& tuning)
{
    // Extrapolates away from the range: an extension of 1.2 gives 1.2 * end - 0.2 * neighbour, so
    // the neighbour must be the point on the inner side.
    const auto tip = [&](Band band, float extension) {
        const CrossSection end = locus.section(band, point);
        return extends(extension) ? weightedSum(end, extension, locus.section(band, neighbour), 1 - extension) : end;
    };
    return {locus.section(kMiddle, point), locus.section(kOuter, point), tip(kMiddle, tuning.middleExtension),
            tip(kOuter, tuning.outerExtension)};
}

} // namespace

BandMap::BandMap(const Tuning& tuning) : tuning_(tuning)
{
    const std::size_t maxCuts = static_cast<std::size_t>(tuning.locusPointCount) + kMaxExtraSlices;
    cuts_.reserve(maxCuts);
    slices_.reserve(maxCuts - 1);
}

BandMap::Corridor BandMap::corridor(const CrossSection& warm, const CrossSection& cool)
{
    return {{warm.first, cool.first}, {warm.second, cool.second}};
}

void BandMap::layOut(const BlendedLocus& locus, Intervals range)
{
    const bool middleExtends = extends(tuning_.middleExtension);
    const bool outerExtends = extends(tuning_.outerExtension);
    const RangeEnd warm = rangeEnd(locus, range.first, range.first + 1, tuning_);
    // Interval i runs from point i to point i + 1, so the cool end is one point past the last
    // interval.
    const RangeEnd cool = rangeEnd(locus, range.last + 1, range.last, tuning_);
    const auto between = [&](Band band, int interval) {
        return corridor(locus.section(band, interval), locus.section(band, interval + 1));
    };
    const auto addSlice = [&](const Slice& slice, const CrossSection& coolEnd) {
        slices_.push_back(slice);
        cuts_.push_back(coolEnd.segment());
    };

    slices_.clear();
    // There is one cut more than there are slices: the first is laid here, and addSlice adds the
    // cool cut of each slice.
    cuts_.assign(1, (middleExtends && !outerExtends ? warm.middleTip : warm.outerTip).segment());
    // Restarts the box at a corner of this range; otherwise it would go on enclosing earlier
    // ranges.
    lowest_ = highest_ = warm.outerTip.first;
    for (const CrossSection& section : {warm.outerTip, warm.outer, cool.outerTip})
        enclose(section);

    // When only one band extends, its extension counts as the outer band's.
    const Corridor warmOuter = outerExtends ? corridor(warm.outerTip, warm.outer) : between(kOuter, range.first);
    // The cuts stay in order only while the outer band extends at least as far as the middle one,
    // as 1.6 does against 1.2.
    if (middleExtends && outerExtends) {
        addSlice({kOuter, {{{}, {}, warmOuter}}}, warm.middleTip);
        addSlice({kMiddle, {{{}, corridor(warm.middleTip, warm.middle), warmOuter}}}, warm.outer);
    } else if (middleExtends || outerExtends) {
        addSlice({kOuter, {{{}, {}, warmOuter}}}, warm.outer);
    }

    for (int i = range.first; i <= range.last; ++i) {
        const CrossSection end = locus.section(kOuter, i + 1);
        addSlice({kInner, {between(kInner, i), between(kMiddle, i), between(kOuter, i)}}, end);
        enclose(end);
    }

    const Corridor coolOuter = outerExtends ? corridor(cool.outer, cool.outerTip) : between(kOuter, range.last);
    if (middleExtends && outerExtends) {
        addSlice({kMiddle, {{{}, corridor(cool.middle, cool.middleTip), coolOuter}}}, cool.middleTip);
        // This slice is open at its sides, where the box closes it.
        const Corridor upToTip{cool.outerTip.segment(), {cool.outerTip.second, cool.outerTip.first}};
        // Both sides lie along the end cut, in opposite directions, so a colour short of that cut
        // passes both tests.
        addSlice({kOuter, {{{}, {}, upToTip}}}, cool.outerTip);
    } else if (middleExtends || outerExtends) {
        addSlice({kOuter, {{{}, {}, coolOuter}}}, outerExtends ? cool.outerTip : cool.middleTip);
    }
}

void BandMap::enclose(const CrossSection& outer)
{
    for (const Point& p : {outer.first, outer.second}) {
        lowest_ = {std::min(lowest_.x, p.x), std::min(lowest_.y, p.y)};
        highest_ = {std::max(highest_.x, p.x), std::max(highest_.y, p.y)};
    }
}

/// Walks outwards from the middle, where most greys lie.
const BandMap::Slice* BandMap::sliceOf(const Point& color) const
{
    const std::size_t middle = cuts_.size() / 2;
    // Becomes the index of the first cut without the colour on its left. With 6 cuts the walk
    // starts at 3; for a colour in slice 1 it steps down to 2 and stops there, because cut 1 has
    // the colour on its left.
    std::size_t coolerCut = middle;
    while (coolerCut > 0 && !cuts_[coolerCut - 1].hasOnLeft(color))
        --coolerCut;
    if (coolerCut == middle) {
        while (coolerCut < cuts_.size() && cuts_[coolerCut].hasOnLeft(color))
            ++coolerCut;
    }
    return coolerCut > 0 && coolerCut < cuts_.size() ? &slices_[coolerCut - 1] : nullptr;
}

std::optional<Band> BandMap::bandOf(const Point& color) const
{
    const bool inBox = color.x > lowest_.x && color.x < highest_.x && color.y > lowest_.y && color.y < highest_.y;
    const Slice* slice = inBox ? sliceOf(color) : nullptr;
    if (!slice)
        return std::nullopt;

    // The bands nest, so the side on which a colour leaves the narrowest band is the only one to
    // test in the wider ones.
    const bool tooGreen = slice->bands[slice->narrowest].greenSide.hasOnLeft(color);
    for (std::size_t band = slice->narrowest; band < kBandCount; ++band) {
        const Corridor& sides = slice->bands[band];
        if (tooGreen ? !sides.greenSide.hasOnLeft(color) : sides.magentaSide.hasOnLeft(color))
            return static_cast<Band>(band);
    }
    return std::nullopt;
}

} // namespace qv::aiq::awb

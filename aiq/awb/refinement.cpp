/*
 * Refines an estimate of the white point with the cells that fall in the locus's bands. refine()
 * has a range of intervals chosen, lays the bands out over it and only then gathers cells, since
 * gather() asks `bands_` where each cell belongs. The mean of those cells, that mean clamped to
 * the inner band, and the clamped estimate are mixed according to how much of the frame supports
 * them. When no cell carries weight, the clamped estimate is returned with a small fixed evidence.
 */
#include "aiq/awb/refinement.h"

#include "aiq/awb/notes.h"

#include <algorithm>

namespace qv::aiq::awb {
namespace {

constexpr float kEvidenceWithoutGreys = 0.01F;

// Between these brightnesses a scene earns up to half the evidence that ends a hold: bright light is predictable.
constexpr float kIndoorBrightness = 3000;
constexpr float kOutdoorBrightness = 7000;

/// The end of the section that a colour lies beyond, judged by B/G.
std::optional<Point> exceededSide(const Point& color, const CrossSection& section)
{
    // Relies on `second` being the end with the higher B/G. A colour between the two ends yields
    // nothing, and callers then choose their own value.
    if (color.y > section.second.y)
        return section.second;
    if (color.y < section.first.y)
        return section.first;
    return std::nullopt;
}

} // namespace

Refinement::Refinement(const Tuning& tuning, const Locus& locus, const Record* record, tuning::Makernote makernote)
    : tuning_(tuning), locus_(locus), makernote_(makernote), search_(tuning, locus, record), bands_(tuning),
      notedOutline_(2 * locus.points().size() + 1)
{
}

Refined Refinement::refine(const Point& estimate, std::span<const Point> cells, std::int32_t brightness,
                           const qv_aiq_cct_range& restriction)
{
    const Intervals range = search_.choose(estimate, brightness, restriction);
    const BlendedLocus locus = locus_.forBrightness(brightness);
    noteSearch(restriction, brightness, locus, range);
    bands_.layOut(locus, range);
    const BandCells found = gather(cells);

    const Point fallback = clampedEstimate(estimate, locus, range);
    Point bandMean = fallback;
    Point innerMean = fallback;
    Refined result{fallback, kEvidenceWithoutGreys};
    if (found.colors.weight() > 0) {
        bandMean = found.colors.mean();
        innerMean = exceededSide(bandMean, locus.section(kInner, locus_.positionOf(bandMean))).value_or(bandMean);

        // Divided by all cells, including those outside the bands. An empty frame has no weight
        // and does not get here.
        const float support = found.colors.weight() / static_cast<float>(cells.size());
        const float trust = rampUp(support, tuning_.fairBandSupport, tuning_.strongBandSupport);
        WeightedMean white;
        white.add(bandMean, trust);
        white.add(innerMean, 1 - trust);
        // The first two weights add up to 1, so mean() has a weight to divide by. With a trust of
        // 0.25, a fallback weight of 0.5 and B/G values of 0.60, 0.56 and 0.50, the result is 0.82
        // / 1.5, about 0.547.
        white.add(fallback, rampDown(support, tuning_.weakBandSupport, tuning_.fairBandSupport));
        result = {white.mean(), greyEvidence(found, cells.size(), brightness)};
    }

    notePoint(makernote_, note::kBandMean, bandMean);
    notePoint(makernote_, note::kBandMeanClamped, innerMean);
    notePoint(makernote_, note::kEstimateClamped, fallback);
    notePoint(makernote_, note::kEstimate, estimate);
    return result;
}

/// The estimate, kept within the inner band of the range.
Point Refinement::clampedEstimate(const Point& estimate, const BlendedLocus& locus, Intervals range) const
{
    const LocusPosition position = locus_.positionOf(estimate);
    if (position.interval < range.first)
        return locus.centre(range.first);
    if (position.interval > range.last)
        return locus.centre(range.last + 1);
    const CrossSection inner = locus.section(kInner, position);
    // positionOf() puts colours beyond either end of the locus exactly on the end section, however
    // far away they are, so the section's middle stands in for them.
    return exceededSide(estimate, inner).value_or(position.atAnEnd() ? inner.middle() : estimate);
}

Refinement::BandCells Refinement::gather(std::span<const Point> cells) const
{
    // Indexed by Band, so the order must stay inner, middle, outer.
    const std::array<float, kBandCount> weights{tuning_.innerCellWeight, tuning_.middleCellWeight,
                                                tuning_.outerCellWeight};
    BandCells found;
    for (const Point& cell : cells) {
        if (const std::optional<Band> band = bands_.bandOf(cell)) {
            found.colors.add(cell, weights[*band] * levelWeight(cell));
            // Leaves out the level weight: dim cells pull the mean less but count in full as
            // evidence.
            found.bandWeight += weights[*band];
        }
    }
    return found;
}

/// The ratios of a dim cell are coarse and noisy.
float Refinement::levelWeight(const Point& cell) const
{
    // The tag acts as the cell's green level, which makes this the mean of the three channels:
    // green 60 with ratios 0.5 and 0.75 gives 60 * 2.25 / 3 = 45.
    const float meanLevel = cell.tag * (cell.x + 1 + cell.y) * 0.333333F;
    const float brightness = rampUp(meanLevel, tuning_.dimCellLevel, tuning_.brightCellLevel);
    return tuning_.dimCellWeight + (1 - tuning_.dimCellWeight) * brightness;
}

float Refinement::greyEvidence(const BandCells& found, std::size_t cellCount, std::int32_t brightness) const
{
    const float outdoors = rampUp(static_cast<float>(brightness), kIndoorBrightness, kOutdoorBrightness);
    // A band weight of 30 at a scale of 2 over 240 cells gives 0.25, before the share for
    // brightness.
    return found.bandWeight * tuning_.evidenceScale / static_cast<float>(cellCount) +
           outdoors * tuning_.weakEvidence / 2;
}

void Refinement::noteSearch(const qv_aiq_cct_range& restriction, std::int32_t brightness, const BlendedLocus& locus,
                            Intervals range)
{
    if (!makernote_)
        return;
    makernote_.add(QV_MKN_FMT_U32, note::kCctRange, restriction);
    makernote_.add(QV_MKN_FMT_S32, note::kBrightness, brightness);
    makernote_.add(QV_MKN_FMT_S32, note::kLocusTables, std::array{locus.tables.lower, locus.tables.upper});
    makernote_.add(QV_MKN_FMT_F32, note::kLocusTableWeights,
                   std::array{locus.tables.lowerWeight, locus.tables.upperWeight});

    // The inner band's outline, closed. A tag of -1 marks its last vertex.
    std::ranges::fill(notedOutline_, Point{});
    auto vertex = notedOutline_.begin();
    // Interval `last` ends at point last + 1, hence the extra point. A range of 2 to 4 writes
    // points 2 to 5 on each side, eight vertices, and the closing one makes nine. The widest range
    // just fills the buffer that the constructor sized.
    for (int point = range.first; point <= range.last + 1; ++point)
        *vertex++ = locus.section(kInner, point).first;
    for (int point = range.last + 1; point >= range.first; --point)
        *vertex++ = locus.section(kInner, point).second;
    (vertex - 1)->tag = -1;
    *vertex = notedOutline_.front();
    makernote_.replace(QV_MKN_FMT_F32, note::kInnerOutline, notedOutline_);
}

} // namespace qv::aiq::awb

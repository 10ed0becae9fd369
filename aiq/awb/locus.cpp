/*
 * Turns the tuning's tables into a resampled curve of white points and answers where a colour or a
 * temperature lies along it. Locus::build() cuts each table at stations taken from the first one,
 * so index i stands for the same station in all of them. Dividers across the first table's middle
 * band let positionOf() place a colour, and BlendedLocus::section() turns that position back into
 * a cut across a band. The cut is mixed from the two tables that forBrightness() picked, so a
 * position measured on the first table is applied to the blend.
 */
#include "aiq/awb/locus.h"

#include "aiq/awb/locus_resampling.h"
#include "common/numeric.h"

#include <algorithm>
#include <limits>

namespace qv::aiq::awb {
namespace {

/// Grows `box` to hold the outer band.
void enclose(ColorBox& box, std::span<const LocusPoint> points)
{
    const auto fixed = [](float ratio) { return saturate<int>(ratio * 1024); };
    for (const LocusPoint& point : points) {
        const CrossSection& outer = point.bands[kOuter];
        // `first` feeds only the lower bounds and `second` only the upper ones, which relies on
        // `first` having the lower ratios.
        box.minRed = std::min(box.minRed, fixed(outer.first.x));
        box.minBlue = std::min(box.minBlue, fixed(outer.first.y));
        box.maxRed = std::max(box.maxRed, fixed(outer.second.x));
        box.maxBlue = std::max(box.maxBlue, fixed(outer.second.y));
    }
}

ColorBox widened(const ColorBox& box, float factor)
{
    const auto scaled = [](int bound, float by) { return saturate<int>(static_cast<float>(bound) * by); };
    // With a factor of 1.1, a lower bound of 500 drops to about 450 and an upper one of 1500 rises
    // to about 1650.
    return {scaled(box.minRed, 2 - factor), scaled(box.maxRed, factor), scaled(box.minBlue, 2 - factor),
            scaled(box.maxBlue, factor)};
}

bool hasOutline(std::span<const LocusPoint> points, Band band)
{
    std::vector<Point> outline(2 * points.size());
    for (std::size_t i = 0; i < points.size(); ++i) {
        outline[i] = points[i].bands[band].first;
        // The second ends fill in from the back, so the ring turns round at the cool end: three
        // points give f0 f1 f2 s2 s1 s0.
        outline[outline.size() - 1 - i] = points[i].bands[band].second;
    }
    return chroma::Polygon(outline, chroma::Edges::With).valid();
}

} // namespace

Point BlendedLocus::centre(int point) const
{
    const auto i = static_cast<std::size_t>(point);
    return weightedSum(dimmer[i].centre, tables.lowerWeight, brighter[i].centre, tables.upperWeight);
}

CrossSection BlendedLocus::section(Band band, int point) const
{
    const auto i = static_cast<std::size_t>(point);
    return weightedSum(dimmer[i].bands[band], tables.lowerWeight, brighter[i].bands[band], tables.upperWeight);
}

CrossSection BlendedLocus::section(Band band, const LocusPosition& position) const
{
    return weightedSum(section(band, position.interval), position.warmShare, section(band, position.interval + 1),
                       1 - position.warmShare);
}

std::optional<Locus> Locus::build(const Record& record, const Tuning& tuning)
{
    if (record.locusTables.empty() || record.locusTables.front().points.size() < 2)
        return std::nullopt;

    // Every table is cut at the same places, so that any two can be blended point by point.
    const std::size_t nodeCount = record.locusTables.front().points.size();
    const std::vector<Station> stations =
        spaceEvenly(nodesOf(record.locusTables.front(), nodeCount), static_cast<std::size_t>(tuning.locusPointCount));

    Locus locus;
    constexpr int kNone = std::numeric_limits<int>::max();
    ColorBox extent{.minRed = kNone, .maxRed = 0, .minBlue = kNone, .maxBlue = 0};
    for (const Record::LocusTable& table : record.locusTables) {
        const std::vector<LocusPoint> nodes = nodesOf(table, nodeCount);
        std::vector<LocusPoint>& points = locus.tables_.emplace_back(resample(nodes, stations));
        // Measured before restoreCorners() moves any point, so the box follows the plain resampled
        // bands.
        enclose(extent, points);
        restoreCorners(points, nodes, stations);
        // Kept parallel to `tables_`: forBrightness() uses a position found in this list as an
        // index into the tables.
        locus.brightnesses_.push_back(saturate<std::int32_t>(table.brightness));
    }
    locus.box_ = widened(extent, tuning.boxWidening);

    for (const Band band : {kInner, kMiddle, kOuter}) {
        if (!hasOutline(locus.points(), band))
            return std::nullopt;
    }
    for (const LocusPoint& point : locus.points())
        locus.dividers_.push_back(point.bands[kMiddle].segment());
    return locus;
}

int Locus::intervalOf(std::uint32_t cct) const
{
    const auto ends = points().subspan(1, points().size() - 2);
    // A temperature equal to a point's belongs to the interval on its warm side. With points at
    // 3000, 4000, 5000 and 6000, only 4000 and 5000 are searched: 4000 gives 0, 4500 gives 1, and
    // 7000 finds nothing and gives 2, the last interval.
    const auto end = std::ranges::find_if(ends, [cct](const LocusPoint& point) { return cct <= point.cct; });
    return static_cast<int>(end - ends.begin());
}

LocusPosition Locus::positionOf(const Point& color) const
{
    const auto cooler =
        std::ranges::find_if(dividers_, [&](const chroma::Segment& divider) { return divider.distance(color) < 0; });
    if (cooler == dividers_.begin())
        return {0, 1};
    if (cooler == dividers_.end())
        return {lastInterval(), 0};
    const auto warmer = cooler - 1;
    const float ahead = -cooler->distance(color);
    // `ahead` is above 0 here, so the sum is too. A colour 0.03 past the warmer divider and 0.01
    // short of the cooler one gets a warm share of 0.01 / 0.04 = 0.25.
    return {static_cast<int>(warmer - dividers_.begin()), ahead / (warmer->distance(color) + ahead)};
}

Point Locus::whiteAt(std::uint32_t cct) const
{
    const auto i = static_cast<std::size_t>(intervalOf(cct));
    return midpoint(points()[i].centre, points()[i + 1].centre);
}

Point Locus::innerCentre(int interval) const
{
    const auto i = static_cast<std::size_t>(interval);
    return midpoint(points()[i].bands[kInner].middle(), points()[i + 1].bands[kInner].middle());
}

BlendedLocus Locus::forBrightness(std::int32_t brightness) const
{
    const TablePosition position = locateInTable(brightnesses_, brightness);
    // The result views `tables_` without copying, so it must not outlive this locus.
    return {tables_[position.lower], tables_[position.upper], position};
}

} // namespace qv::aiq::awb

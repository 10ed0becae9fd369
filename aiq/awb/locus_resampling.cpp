/*
 * Resamples the tuned nodes at chosen stations and repairs the corners that this cuts off.
 * nodesOf() puts a table in warm-to-cool order, spaceEvenly() turns one table's nodes into
 * stations, and resample() applies those stations to the nodes of any table with the same count.
 * restoreCorners() comes last and needs the same nodes and stations, because it compares each
 * resampled step with the tuned node ahead of it. It edits the points in place, so a point moved
 * earlier affects the tests on the next one.
 */
#include "aiq/awb/locus_resampling.h"

#include "common/numeric.h"

#include <algorithm>

namespace qv::aiq::awb {
namespace {

/// The sine of the smallest angle that counts as a bend.
constexpr float kBendSine = 0.1F;

/// One of the six lines that bound the bands.
struct Side {
    Band band;
    Point CrossSection::*end;

    Point& of(LocusPoint& point) const { return point.bands[band].*end; }
    const Point& of(const LocusPoint& point) const { return point.bands[band].*end; }
};

/// The inner band's points carry the cross-section that all six move along, so the order matters.
constexpr std::array<Side, 6> kSides{{{kMiddle, &CrossSection::first},
                                      {kMiddle, &CrossSection::second},
                                      {kInner, &CrossSection::first},
                                      {kInner, &CrossSection::second},
                                      {kOuter, &CrossSection::first},
                                      {kOuter, &CrossSection::second}}};

/// How the step to the next resampled point runs against the tuned side.
enum class Chord { Unknown, Inside, Along, Outside };

Chord chordOf(const Side& side, const LocusPoint& from, const LocusPoint& next, const LocusPoint& nodeAhead)
{
    const auto sine = chroma::sineBetween({side.of(from), side.of(nodeAhead)}, {side.of(from), side.of(next)});
    if (!sine)
        return Chord::Unknown;
    // The two ends of a cross-section bound opposite sides of a band, so the same turn leads
    // outwards on one and inwards on the other. A result of -0.2 is Inside, -0.05 is Along and 0.2
    // is Outside.
    const float outwards = side.end == &CrossSection::first ? *sine : -*sine;
    if (std::abs(outwards) < kBendSine)
        return Chord::Along;
    return outwards < 0 ? Chord::Inside : Chord::Outside;
}

enum class Corner { None, Behind, Ahead };

// Picks the node whose corner a point should recover, from the steps before, at and after it. An
// Unknown step at the point itself gives None.
Corner cutCorner(Chord before, Chord own, Chord after)
{
    // The step to the next point cuts inside, so the corner is at the node ahead.
    if (own == Chord::Inside)
        return Corner::Ahead;
    if (before != Chord::Inside)
        return Corner::None;
    if (own == Chord::Outside && after == Chord::Inside)
        return Corner::Ahead;
    // The cut was made on the way to this point and the side has straightened out since, so the
    // corner is at the node behind.
    if (own == Chord::Along || (own == Chord::Outside && after == Chord::Along))
        return Corner::Behind;
    return Corner::None;
}

} // namespace

std::vector<LocusPoint> nodesOf(const Record::LocusTable& table, std::size_t count)
{
    const auto section = [](const tuning::LocusBand& band) {
        return CrossSection{pointOf(band.first), pointOf(band.second)};
    };
    std::vector<LocusPoint> nodes;
    // The table must hold at least `count` points; further ones are dropped before the order is
    // reversed.
    for (const tuning::LocusPoint& point : std::span(table.points).first(count)) {
        nodes.push_back({{section(point.inner), section(point.middle), section(point.outer)},
                         section(point.middle).middle(),
                         point.cct});
    }
    std::ranges::reverse(nodes);
    return nodes;
}

std::vector<Station> spaceEvenly(std::span<const LocusPoint> nodes, std::size_t count)
{
    std::vector<float> lengths;
    float total = 0;
    for (std::size_t i = 0; i + 1 < nodes.size(); ++i) {
        lengths.push_back(distanceBetween(nodes[i].bands[kInner].middle(), nodes[i + 1].bands[kInner].middle()));
        total += lengths.back();
    }
    const float step = total / static_cast<float>(count - 1);

    std::vector<Station> stations(count);
    std::size_t node = 0;
    float lengthToNode = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const float wanted = static_cast<float>(i) * step;
        // `node` only moves forward, as `wanted` grows with i. With lengths 1 and 3 and five
        // stations the step is 1: station 2 wants 2, passes node 1 and lies 1 past it with 2
        // remaining, so its weights are 2/3 and 1/3. The second condition keeps `node + 1` a valid
        // node even if rounding carries the last station past the total.
        while (lengthToNode + lengths[node] < wanted && node + 1 < lengths.size())
            lengthToNode += lengths[node++];
        const float past = wanted - lengthToNode;
        const float remaining = std::max(0.0F, lengths[node] - past);

        Station& station = stations[i];
        station.behind = node;
        if (past + remaining > 0) { // not between two nodes that coincide
            station.behindWeight = remaining / (past + remaining);
            station.aheadWeight = past / (past + remaining);
        }
        station.cct = saturate<std::uint32_t>(static_cast<float>(nodes[node].cct) * station.behindWeight +
                                              static_cast<float>(nodes[node + 1].cct) * station.aheadWeight + 0.5F);
    }
    return stations;
}

std::vector<LocusPoint> resample(std::span<const LocusPoint> nodes, std::span<const Station> stations)
{
    std::vector<LocusPoint> points;
    for (const Station& station : stations) {
        LocusPoint& point = points.emplace_back();
        for (const Band band : {kInner, kMiddle, kOuter}) {
            // The weights come from the stations' own table, so points of another table need not
            // be evenly spaced.
            point.bands[band] = weightedSum(nodes[station.behind].bands[band], station.behindWeight,
                                            nodes[station.behind + 1].bands[band], station.aheadWeight);
        }
        point.centre = point.bands[kMiddle].middle();
        point.cct = station.cct;
    }
    return points;
}

void restoreCorners(std::span<LocusPoint> points, std::span<const LocusPoint> nodes, std::span<const Station> stations)
{
    // The last step tested runs from i + 1 to i + 2, so the first point and the last two stay put,
    // and fewer than four points are left as they are.
    for (std::size_t i = 1; i + 2 < points.size(); ++i) {
        const LocusPoint& behind = nodes[stations[i].behind];
        const LocusPoint& ahead = nodes[stations[i].behind + 1];
        // The locus's direction between the two nodes, as a difference of their middles.
        const Point direction = weightedSum(behind.bands[kInner].middle(), 1, ahead.bands[kInner].middle(), -1);
        for (const Side& side : kSides) {
            const auto chordFrom = [&](std::size_t from) {
                return chordOf(side, points[from], points[from + 1], nodes[stations[from].behind + 1]);
            };
            const Corner corner = cutCorner(chordFrom(i - 1), chordFrom(i), chordFrom(i + 1));
            if (corner == Corner::None)
                continue;
            const Point& tip = side.of(corner == Corner::Ahead ? ahead : behind);
            const chroma::Segment alongLocus(tip, weightedSum(tip, 1, direction, 1));
            // Slides the tuned corner parallel to the locus onto this point's cross-section.
            // Without a crossing, or with an impossible colour, the point keeps its place. Its
            // `centre` and `cct` are not updated in either case.
            const std::optional<Point> moved = points[i].bands[kInner].segment().intersection(alongLocus);
            if (moved && isPossibleColor(*moved))
                side.of(points[i]) = *moved;
        }
    }
}

} // namespace qv::aiq::awb

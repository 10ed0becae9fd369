/*
 * Reduces a traced outline to rectangles and repairs its positions. The trace argument chooses
 * whether a function works on boundaries or on red edges, so both share one code path. The repairs
 * change a side in place: once outliers are cleared, a later fill or smoothing no longer takes
 * them for neighbours.
 */
#include "ipf/redeye/outline.h"

#include <algorithm>
#include <cstdlib>

namespace qv::redeye {
namespace {

// An index beyond either end counts as a line without a position, so neighbours can be asked for
// without a range check.
std::optional<int> positionAt(const Side& side, Trace trace, int index)
{
    return index >= 0 && index < std::ssize(side.lines) ? side.lines[index].*trace : std::nullopt;
}

/// The number of lines, from `index` on, over which the position moves by at most 1 a line.
int smoothRun(const Side& side, Trace trace, int index, int direction)
{
    // A missing position ends the run too, so the result is 0 if there is none at `index` itself.
    int length = 0;
    std::optional<int> previous;
    while (const std::optional<int> position = positionAt(side, trace, index + length * direction)) {
        if (previous && std::abs(*position - *previous) > 1)
            break;
        previous = position;
        ++length;
    }
    return length;
}

Span boundarySpan(const Side& one, const Side& opposite)
{
    std::optional<Span> span;
    for (const Side* side : {&one, &opposite}) {
        for (const ScanLine& scan : side->lines) {
            if (!scan.boundary)
                continue;
            const Span known = span.value_or(Span{*scan.boundary, *scan.boundary});
            span = {std::min(known.first, *scan.boundary), std::max(known.last, *scan.boundary)};
        }
    }
    return span.value_or(Span{0, 0});
}

} // namespace

Rect Outline::bounds() const
{
    // Boundaries of the left and right side are x coordinates, those of the top and bottom side y
    // coordinates.
    const Span columns = boundarySpan(left, right);
    const Span rows = boundarySpan(top, bottom);
    return Rect::between({columns.first, rows.first}, {columns.last, rows.last});
}

Rect Outline::redArea() const
{
    Span columns = firstRedRow.columns;
    // Both red edges are dereferenced on each of these rows, so traceRedEdges must have succeeded
    // first.
    for (int y = firstRedRow.y; y <= lastRedRow.y; ++y)
        columns = {std::min(columns.first, *left.at(y).redEdge), std::max(columns.last, *right.at(y).redEdge)};
    return Rect::between({columns.first, firstRedRow.y}, {std::max(columns.first, columns.last), lastRedRow.y});
}

void dropFarPositions(Side& side, Trace trace, int tolerancePercent)
{
    std::vector<int> distances;
    for (const ScanLine& scan : side.lines)
        if (scan.*trace)
            distances.push_back(std::abs(*(scan.*trace) - side.seed));
    if (distances.empty())
        return;
    // Distances 4, 5, 6, 7 and 30 have a usual reach of 2 * 6 - 4 = 8. At 150 percent the limit is
    // 12, and only the 30 is cleared.
    const int limit = usualReach(distances) * tolerancePercent / 100;
    for (ScanLine& scan : side.lines)
        if (scan.*trace && std::abs(*(scan.*trace) - side.seed) > limit)
            (scan.*trace).reset();
}

void smoothSpikes(Side& side, Trace trace, int maxJump)
{
    for (int index = 0; index < std::ssize(side.lines); ++index) {
        // A reference, so a corrected position is what the next line sees as its neighbour. With a
        // jump of 1, the positions 10, 10, 20, 11 become 10, 10, 11, 11.
        std::optional<int>& position = side.lines[index].*trace;
        const std::optional<int> before = positionAt(side, trace, index - 1);
        const std::optional<int> after = positionAt(side, trace, index + 1);
        const auto isNear = [&](std::optional<int> other) { return other && std::abs(*position - *other) <= maxJump; };
        if (!position || (!before && !after) || isNear(before) || isNear(after))
            continue;
        // A missing neighbour has a run of 0 and the other one at least 1, so the reference chosen
        // below exists. A tie goes to the line after.
        const bool followsBefore = smoothRun(side, trace, index - 1, -1) > smoothRun(side, trace, index + 1, 1);
        const int reference = followsBefore ? *before : *after;
        position = *position < reference ? reference - 1 : reference + 1;
    }
}

std::optional<int> nearestPosition(const Side& side, Trace trace, int index, int direction)
{
    for (index += direction; index >= 0 && index < std::ssize(side.lines); index += direction)
        if (side.lines[index].*trace)
            return side.lines[index].*trace;
    return std::nullopt;
}

} // namespace qv::redeye

/*
 * Traces the red edges in two passes, rows before columns. The left side limits the rows for the
 * right side, and the two together fix the first and last red row. Only then can the top and
 * bottom side be traced, because they use the columns of those end rows. Each pass scans for
 * edges, drops the far ones, fills the gaps and smooths the result.
 */
#include "ipf/redeye/red_edges.h"

#include <cstdlib>

namespace qv::redeye {
namespace {

constexpr int kMinEdgesOfRowSide = 4;
constexpr int kFarPercent = 150;
constexpr int kMaxJump = 1;
constexpr int kMinRedWidth = 3;

/// Returns the number of edges that were found, including those that it drops as too far.
int scan(Side& side, Span lines, const Image& image, const std::optional<Rect>& glint)
{
    // The walk inward ends at the seed, or at the glint's edge if the glint reaches further out.
    // With the seed at 120, a left boundary at 100 and the glint's left edge at 115, it asks for
    // 16 steps.
    const int end = side.pastGlint(side.seed, glint);
    int found = 0;
    for (ScanLine& line : side.lines) {
        if (!line.boundary || !lines.contains(line.line))
            continue;
        const EdgeSearch search = {Change::CrRises, std::abs(end - *line.boundary) + 1, side.halfWindow(),
                                   EdgeOrder::StrongestFirst};
        const std::vector<Edge> edges = findEdges(image, side.ray(line.line, *line.boundary, -side.outward), search);
        if (!edges.empty()) {
            // Steps count inward, against `outward`: on the left side, a boundary at 100 and an
            // edge at step 6 give 106.
            line.redEdge = *line.boundary - side.outward * edges.front().step;
            ++found;
        }
    }
    dropFarPositions(side, &ScanLine::redEdge, kFarPercent);
    return found;
}

/// A side with no red edge at all stays so.
void fillAndSmooth(Side& side, Span lines)
{
    for (int index = 0; index < std::ssize(side.lines); ++index) {
        ScanLine& line = side.lines[index];
        if (line.redEdge || !lines.contains(line.line))
            continue;
        // Lines filled earlier in this loop serve as neighbours, so a gap is not filled evenly:
        // 10, none, none, 16 becomes 10, 13, 14, 16.
        const std::optional<int> before = nearestPosition(side, &ScanLine::redEdge, index, -1);
        const std::optional<int> after = nearestPosition(side, &ScanLine::redEdge, index, 1);
        if (before && after)
            line.redEdge = (*before + *after) / 2;
        else
            line.redEdge = before ? before : after;
    }
    smoothSpikes(side, &ScanLine::redEdge, kMaxJump);
}

/// From the first to the last of `rows` that passes the test.
template <typename Test>
std::optional<Span> rowsWhere(Span rows, Test&& passes)
{
    // Trims the two ends only; rows in between may still fail the test.
    while (rows.first <= rows.last && !passes(rows.first))
        ++rows.first;
    while (rows.first <= rows.last && !passes(rows.last))
        --rows.last;
    return rows.first <= rows.last ? std::optional(rows) : std::nullopt;
}

/// The left side decides which rows are red; the right side is traced on those.
std::optional<Span> traceRows(Side& left, Side& right, const Image& image, const std::optional<Rect>& glint)
{
    const Span allRows = {left.lines.front().line, left.lines.back().line};
    if (scan(left, allRows, image, glint) < kMinEdgesOfRowSide)
        return std::nullopt;
    const std::optional<Span> rows = rowsWhere(allRows, [&](int y) { return left.at(y).redEdge.has_value(); });
    if (!rows || scan(right, *rows, image, glint) < kMinEdgesOfRowSide)
        return std::nullopt;
    fillAndSmooth(left, *rows);
    fillAndSmooth(right, *rows);
    // Both edges exist here: dropping far edges spares at least the median one, and filling
    // spreads it to every row. Edges at 50 and 52 make a width of 3, which is just enough.
    return rowsWhere(*rows, [&](int y) { return *right.at(y).redEdge - *left.at(y).redEdge + 1 >= kMinRedWidth; });
}

void traceColumns(Side& side, const EndRow& end, const Image& image, const std::optional<Rect>& glint)
{
    // The number found is ignored, as a top or bottom side without red edges does not stop the
    // correction.
    scan(side, end.columns, image, glint);
    fillAndSmooth(side, end.columns);
}

} // namespace

bool traceRedEdges(Outline& outline, const Image& image, const std::optional<Rect>& glint)
{
    const std::optional<Span> rows = traceRows(outline.left, outline.right, image, glint);
    if (!rows)
        return false;
    // These columns are what traceColumns is limited to, so the end rows must be set before the
    // calls below.
    outline.firstRedRow = outline.endRow(rows->first, &ScanLine::redEdge);
    outline.lastRedRow = outline.endRow(rows->last, &ScanLine::redEdge);
    traceColumns(outline.top, outline.firstRedRow, image, glint);
    traceColumns(outline.bottom, outline.lastRedRow, image, glint);
    return true;
}

} // namespace qv::redeye

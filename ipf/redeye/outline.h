// The outline of an eye, traced line by line: rows to the left and right, columns up and down. On each line it knows
// where the dark area ends (the boundary) and, further in, where the red ends (the red edge).
#pragma once

#include "ipf/redeye/ray.h"
#include "ipf/redeye/region.h"

#include <optional>
#include <vector>

namespace qv::redeye {

/// One row or column. A position is a coordinate along it, and always lies inside the image.
struct ScanLine {
    int line;   ///< the row's y or the column's x
    int origin; ///< the position inside the pupil where the scan began
    std::optional<int> boundary;
    std::optional<int> redEdge;
};

/// The boundary or the red edge.
using Trace = std::optional<int> ScanLine::*;

enum class Lines { Rows, Columns };

/// One of the outline's four sides.
struct Side {
    Lines kind;
    int outward;                 ///< -1 or 1: the direction away from the pupil
    int seed;                    ///< the position of the pupil's seed
    std::vector<ScanLine> lines; ///< neighbours, in ascending order

    bool scansRows() const { return kind == Lines::Rows; }
    int halfWindow() const { return scansRows() ? 4 : 2; }

    Point point(int line, int position) const { return scansRows() ? Point{position, line} : Point{line, position}; }
    Point boundaryPoint(const ScanLine& scan) const { return point(scan.line, *scan.boundary); }
    Ray ray(int line, int position, int direction) const { return {point(line, position), point(0, direction)}; }

    Span linesOf(const Rect& area) const
    {
        return scansRows() ? Span{area.y, area.bottom()} : Span{area.x, area.right()};
    }

    /// The position of the rectangle's edge on this side.
    int edgeOf(const Rect& area) const
    {
        if (scansRows())
            return outward < 0 ? area.x : area.right();
        return outward < 0 ? area.y : area.bottom();
    }

    /// `position`, or the glint's edge on this side if that lies further out.
    int pastGlint(int position, const std::optional<Rect>& glint) const
    {
        if (!glint)
            return position;
        return outward < 0 ? std::min(position, edgeOf(*glint)) : std::max(position, edgeOf(*glint));
    }

    const ScanLine& at(int line) const { return lines[line - lines.front().line]; }
};

/// The first or the last row of a traced area. The top and the bottom side close the outline over these.
struct EndRow {
    int y;
    Span columns;
};

struct Outline {
    Side left;
    Side right; ///< has the same lines as `left`
    Side top;
    Side bottom;
    EndRow firstRedRow;
    EndRow lastRedRow;

    std::array<const Side*, 4> sides() const { return {&left, &right, &top, &bottom}; }

    /// Both sides have `trace` on row `y`.
    EndRow endRow(int y, Trace trace) const { return {y, {*(left.at(y).*trace), *(right.at(y).*trace)}}; }

    /// The rectangle that the boundaries span. Along an axis without any, it is the first column or row.
    Rect bounds() const;

    /// The rows from the first red row to the last, and the columns between the outermost red edges on them: what is
    /// taken for the pupil. Every row between the two has both red edges.
    Rect redArea() const;
};

/// Clears the positions that lie further from the seed than `tolerancePercent` of the usual reach.
void dropFarPositions(Side& side, Trace trace, int tolerancePercent);

/// Pulls a position that is more than `maxJump` off both its neighbours next to the one with the longer smooth run.
void smoothSpikes(Side& side, Trace trace, int maxJump);

/// The position on the nearest line that has one, before (-1) or after (1) line number `index`.
std::optional<int> nearestPosition(const Side& side, Trace trace, int index, int direction);

} // namespace qv::redeye

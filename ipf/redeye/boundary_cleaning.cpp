/*
 * Turns the separate positions of a side's lines into one continuous boundary, and cuts the four
 * sides where they meet. Cleaning first gives each line a position, by dropping strays, filling
 * gaps and evening out jumps; the steps after the filling read boundaries unchecked and rely on
 * that. The connected piece with the highest mean contrast then stays as it is, while the lines
 * before and after it are placed anew, each from its neighbour. Trimming needs all four sides
 * clean, and leaves some lines without a boundary again.
 */
#include "ipf/redeye/boundary_cleaning.h"

#include <cstdlib>
#include <limits>

namespace qv::redeye {
namespace {

constexpr int kFarPercent = 200;
constexpr int kMaxJump = 3;
constexpr int kMaxCrJump = 5;
constexpr int kMaxDent = 2;
constexpr int kMaxConnectedGap = 2;    ///< positions between neighbouring lines
constexpr int kMaxConnectedChange = 5; ///< levels, in any channel
constexpr int kContrastReach = 4;
constexpr int kMaxSlope = 2; ///< positions a line, when tracing again

/// Walks outward between two positions, and settles wherever it is both darker and less red than before.
int darkestBetween(const Side& side, const Image& image, int line, int oneEnd, int otherEnd)
{
    // The end nearer the pupil: the larger position on a side that faces left or up, the smaller
    // one otherwise. With ends 10 and 14 and outward 1, the walk starts at 10 and tries 11 to 14;
    // with equal ends it returns that position.
    const int inner = side.outward < 0 ? std::max(oneEnd, otherEnd) : std::min(oneEnd, otherEnd);
    int best = inner;
    for (int step = 1; step <= std::abs(oneEnd - otherEnd); ++step) {
        const int position = inner + step * side.outward;
        const YCbCr here = image.ycbcr(side.point(line, position));
        const YCbCr known = image.ycbcr(side.point(line, best));
        // Compared with the best so far, not with the pixel before. A pixel that is darker but
        // just as red does not count.
        if (here.y < known.y && here.cr < known.cr)
            best = position;
    }
    return best;
}

void fillGaps(Side& side, const Image& image)
{
    for (int index = 0; index < std::ssize(side.lines); ++index) {
        ScanLine& scan = side.lines[index];
        if (scan.boundary)
            continue;
        // Gaps are filled in order, so a line filled just now can serve as the neighbour of the
        // next one. Where no neighbour is found, the line's own origin stands in, and the boundary
        // ends up set in either case.
        const int before = nearestPosition(side, &ScanLine::boundary, index, -1).value_or(scan.origin);
        const int after = nearestPosition(side, &ScanLine::boundary, index, 1).value_or(scan.origin);
        scan.boundary = darkestBetween(side, image, scan.line, before, after);
    }
}

/// A boundary that lies further in than its neighbour's, and on a redder pixel, stopped too early.
void fixColourJumps(Side& side, const Image& image)
{
    const auto crOf = [&](const ScanLine& scan) { return image.ycbcr(side.boundaryPoint(scan)).cr; };
    for (int index = 0; index < std::ssize(side.lines); ++index) {
        ScanLine& scan = side.lines[index];
        int sum = 0;
        int count = 0;
        for (const int neighbour : {index - 1, index + 1}) {
            if (neighbour < 0 || neighbour >= std::ssize(side.lines))
                continue;
            const ScanLine& other = side.lines[neighbour];
            // Multiplying by outward makes the dent positive on either kind of side: on a left
            // side, a boundary at 20 beside a neighbour at 16 is a dent of 4.
            if (crOf(scan) - crOf(other) > kMaxCrJump && (*other.boundary - *scan.boundary) * side.outward > kMaxDent) {
                sum += *other.boundary;
                ++count;
            }
        }
        // The mean of the neighbours that qualify, rounded to nearest: 24 and 27 give (51 + 1) / 2
        // = 26. The next line is then compared with this moved boundary.
        if (count > 0)
            scan.boundary = (sum + count / 2) / count;
    }
}

/// Close together, or joined by a path of one colour.
bool areConnected(const Side& side, const Image& image, const ScanLine& previous, const ScanLine& scan)
{
    const int gap = *previous.boundary - *scan.boundary;
    if (std::abs(gap) <= kMaxConnectedGap)
        return true;
    const YCbCr goal = image.ycbcr(side.boundaryPoint(previous));
    // Step 0 looks at the line's own boundary pixel; the others run along the previous line up to
    // its boundary. From 10 to a previous 14, that is 10 on this line, then 11 to 14 on the
    // previous one. One pixel too far from the goal's colour breaks the connection.
    for (int step = 0; step <= std::abs(gap); ++step) {
        const int line = step == 0 ? scan.line : previous.line;
        const YCbCr c = image.ycbcr(side.point(line, *scan.boundary + (gap < 0 ? -step : step)));
        if (std::max({std::abs(c.y - goal.y), std::abs(c.cb - goal.cb), std::abs(c.cr - goal.cr)}) >
            kMaxConnectedChange)
            return false;
    }
    return true;
}

/// Runs of connected lines, as indices.
std::vector<Span> connectedPieces(const Side& side, const Image& image)
{
    std::vector<Span> pieces;
    for (int index = 0; index < std::ssize(side.lines); ++index) {
        // Index 0 opens a piece without a test, so back() has something to extend, and a side with
        // lines yields at least one piece.
        if (index > 0 && areConnected(side, image, side.lines[index - 1], side.lines[index]))
            pieces.back().last = index;
        else
            pieces.push_back({index, index});
    }
    return pieces;
}

/// How much brighter it is outside a position than inside. Nothing on the image's border and beyond.
std::optional<int> contrastAt(const Side& side, const Image& image, int line, int position)
{
    const auto meanLuma = [&](int direction) -> std::optional<int> {
        const Ray ray = side.ray(line, position, direction);
        int sum = 0;
        int count = 0;
        // Starts one pixel off the position, which itself belongs to neither mean. Near the
        // image's border fewer than four pixels are averaged; with none, there is no contrast at
        // all.
        for (; count < kContrastReach && image.contains(ray.at(count + 1)); ++count)
            sum += image.ycbcr(ray.at(count + 1)).y;
        return count > 0 ? std::optional(sum / count) : std::nullopt;
    };
    const std::optional<int> outside = meanLuma(side.outward);
    const std::optional<int> inside = meanLuma(-side.outward);
    return outside && inside ? std::optional(*outside - *inside) : std::nullopt;
}

// Lines without a contrast are left out of the mean. A piece in which no line has one yields
// nothing, which compares lower than any number, negative ones included.
std::optional<int> meanContrast(const Side& side, const Image& image, Span piece)
{
    int sum = 0;
    int count = 0;
    for (int index = piece.first; index <= piece.last; ++index) {
        const ScanLine& scan = side.lines[index];
        if (const std::optional<int> contrast = contrastAt(side, image, scan.line, *scan.boundary)) {
            sum += *contrast;
            ++count;
        }
    }
    return count > 0 ? std::optional(sum / count) : std::nullopt;
}

/// How far the boundary may move from one line to the next. An arch leans to its shape and keeps clear of its row.
Span allowedMoves(const Side& side, int line, int previous, const std::optional<EndRow>& archedRow)
{
    Span moves = {-kMaxSlope, kMaxSlope};
    if (!archedRow)
        return moves;
    const int middle = (archedRow->columns.first + archedRow->columns.last) / 2;
    const int lean = (middle - line) * side.outward;
    if (lean < 0)
        --moves.last;
    if (lean > 0)
        ++moves.first;
    // Less than two positions outside its row, the arch may not move back in: over a row at 50, a
    // top boundary at 49 can stay or rise, but not sink. From 48, a full move of two reaches the
    // row itself and does not cross it.
    if ((previous - archedRow->y) * side.outward < kMaxSlope)
        (side.outward < 0 ? moves.last : moves.first) = 0;
    return moves;
}

/// Follows the best contrast from line number `anchor` to the side's end.
void retrace(Side& side, const Image& image, int anchor, int direction, const std::optional<EndRow>& archedRow)
{
    // The anchor keeps its boundary. Each further line starts from the one just placed, so the
    // order away from the anchor matters.
    for (int index = anchor + direction; index >= 0 && index < std::ssize(side.lines); index += direction) {
        ScanLine& scan = side.lines[index];
        const int previous = *side.lines[index - direction].boundary;
        const Span moves = allowedMoves(side, scan.line, previous, archedRow);
        // Stays in place if no position in reach has a contrast, as at the image's border.
        scan.boundary = previous;
        std::optional<int> best;
        for (int position = previous + moves.first; position <= previous + moves.last; ++position) {
            // An empty best is less than any contrast, so the first one found is taken; on a tie
            // the smaller position wins.
            if (const std::optional<int> contrast = contrastAt(side, image, scan.line, position); contrast > best) {
                best = contrast;
                scan.boundary = position;
            }
        }
    }
}

/// Where a side of rows meets a side of columns.
struct Corner {
    int row;
    int column;
};

/// The closest pair of boundary points, of which the column's is not further out than the row's.
std::optional<Corner> findCorner(const Side& rows, const Side& columns)
{
    Rect arch;
    for (const ScanLine& scan : columns.lines)
        arch = arch.united(Rect::of(columns.boundaryPoint(scan)));

    std::optional<Corner> corner;
    int shortest = std::numeric_limits<int>::max();
    for (const ScanLine& row : rows.lines) {
        if (!rows.linesOf(arch).contains(row.line))
            continue;
        for (const ScanLine& column : columns.lines) {
            // How far the column lies inside the row's boundary. On the right side, a row 40
            // ending at 60 and a column 58 ending at 43 give 2 inward and a distance of 2 + 3 = 5.
            const int inward = (*row.boundary - column.line) * rows.outward;
            const int distance = inward + std::abs(row.line - *column.boundary);
            if (inward >= 0 && distance < shortest) {
                shortest = distance;
                corner = {row.line, column.line};
            }
        }
    }
    return corner;
}

// The corner's own line keeps its boundary. Lines beyond it stay in the side, only without one.
void cutBeyond(Side& side, int line, int direction)
{
    for (ScanLine& scan : side.lines)
        if ((scan.line - line) * direction > 0)
            scan.boundary.reset();
}

} // namespace

void cleanBoundary(Side& side, const Image& image, const std::optional<EndRow>& archedRow)
{
    if (side.lines.empty())
        return;
    dropFarPositions(side, &ScanLine::boundary, kFarPercent);
    fillGaps(side, image);
    smoothSpikes(side, &ScanLine::boundary, kMaxJump);
    fixColourJumps(side, image);

    // The maximum needs at least one piece, which is why an empty side returns early.
    const Span trusted = std::ranges::max(connectedPieces(side, image), {},
                                          [&](Span piece) { return meanContrast(side, image, piece); });
    retrace(side, image, trusted.first, -1, archedRow);
    retrace(side, image, trusted.last, 1, archedRow);
}

void trimCorners(Outline& outline)
{
    // Corners are sought on an uncut copy. In the outline itself, an earlier cut may have removed
    // boundaries that findCorner() reads unchecked.
    const Outline whole = outline;
    for (const auto rows : {&Outline::left, &Outline::right}) {
        for (const auto columns : {&Outline::top, &Outline::bottom}) {
            if (const std::optional<Corner> corner = findCorner(whole.*rows, whole.*columns)) {
                cutBeyond(outline.*rows, corner->row, (whole.*columns).outward);
                cutBeyond(outline.*columns, corner->column, (whole.*rows).outward);
            }
        }
    }
}

} // namespace qv::redeye

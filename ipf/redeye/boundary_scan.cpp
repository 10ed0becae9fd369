/*
 * Scans outward from the pupil for steps from dark to bright, and picks one on each line as the
 * boundary. Rows are scanned to the left and right first and cleaned; the width between the two
 * sides at the first and last row then sets the columns to scan up and down. On a line with
 * several edges, those that lie beyond a reddening stretch are dropped, and the least red of the
 * rest is taken. A line without an edge is left open for the cleaning to fill.
 */
#include "ipf/redeye/boundary_scan.h"

#include "ipf/redeye/boundary_cleaning.h"

#include <cstdlib>

namespace qv::redeye {
namespace {

/// With less than this between the dark area's Cr levels, the region's shape means little: scans start at the seed.
constexpr int kMinTrustedCrRange = 10;
// Of ten steps between two edges, two redder ones are still accepted and three are not.
constexpr int kMaxRedderPercent = 20;

/// How Cr runs from one edge to a later one.
struct Stretch {
    bool turnsRedder = false; ///< for a good part of the way: the later edge belongs to skin, not to the eye
    bool endsPaler = false;
};

// Compares means of the last `window` pixels up to a step, which evens out noise: with a window of
// 4, step 10 stands for steps 7 to 10. The edge `to` must lie after `from`, since their distance
// is the whole of the percentage.
Stretch examineStretch(const Image& image, const Ray& ray, int window, Edge from, Edge to)
{
    // The first mean reaches back before the edge; if that leaves the image, nothing is held
    // against the later edge.
    if (!image.contains(ray.at(from.step + 1 - window)))
        return {};
    const auto meanCr = [&](int lastStep) {
        int sum = 0;
        for (int step = lastStep + 1 - window; step <= lastStep; ++step)
            sum += image.ycbcr(ray.at(step)).cr;
        return sum / window;
    };
    const int firstCr = meanCr(from.step);
    int redder = 0;
    for (int step = from.step + 1; step <= to.step; ++step)
        redder += meanCr(step) > firstCr;
    return {percent(redder, to.step - from.step) > kMaxRedderPercent, meanCr(to.step) < firstCr};
}

/// Drops the edges that lie beyond a redder stretch.
void pruneEdges(std::vector<Edge>& edges, const Image& image, const Ray& ray, int window)
{
    if (edges.size() < 2)
        return;
    const Stretch first = examineStretch(image, ray, window, edges[0], edges[1]);
    if (first.turnsRedder)
        edges.erase(edges.begin() + 1, edges.end());
    else if (edges.size() > 2 &&
             examineStretch(image, ray, window, edges[first.endsPaler ? 1 : 0], edges[2]).turnsRedder)
        edges.pop_back();
}

class BoundaryScanner {
public:
    // Keeps references to the image and the pupil, which must outlive the scanner.
    BoundaryScanner(const Image& image, const Location& location, const Pupil& pupil)
        : image_(image), pupil_(pupil), pupilBounds_(pupil.region.bounds()),
          trustsRegion_(location.darkColours.max.cr - location.darkColours.min.cr >= kMinTrustedCrRange)
    {
        const int size = std::max(pupilBounds_.width, pupilBounds_.height);
        // Limits how far a scan may go: a pupil of 12 by 9 asks for a window of 48 by 24 around
        // its centre.
        window_ = image.window(4 * size, 2 * size, pupilBounds_.centre());
    }

    Side scanRows(int outward) const
    {
        Side side = {Lines::Rows, outward, pupil_.seed.x};
        for (int y = pupilBounds_.y; y <= pupilBounds_.bottom(); ++y) {
            const std::span<const Span> spans = pupil_.region.spansAt(y);
            // The seed's column serves rows where the region has no pixels, or where its shape is
            // not trusted.
            int origin = side.seed;
            if (trustsRegion_ && !spans.empty())
                origin = outward < 0 ? spans.front().first : spans.back().last;
            if (pupil_.glint && side.linesOf(*pupil_.glint).contains(y))
                origin = side.pastGlint(origin, pupil_.glint);
            side.lines.push_back(scan(side, y, origin));
        }
        cleanBoundary(side, image_, std::nullopt);
        return side;
    }

    Side scanColumns(int outward, const EndRow& end) const
    {
        Side side = {Lines::Columns, outward, pupil_.seed.y};
        // All columns start from one row, a quarter of the pupil's height inside the end row: for
        // a top row at 100 and a height of 21, that is 105.
        const int quarterIn = end.y - outward * ((pupilBounds_.height - 1) / 4);
        const int origin = side.pastGlint(trustsRegion_ ? quarterIn : side.seed, pupil_.glint);
        for (int x = end.columns.first; x <= end.columns.last; ++x)
            side.lines.push_back(scan(side, x, origin));
        cleanBoundary(side, image_, end);
        return side;
    }

private:
    /// Of the edges that may belong to the eye, the least red is its boundary.
    ScanLine scan(const Side& side, int line, int origin) const
    {
        const Ray ray = side.ray(line, origin, side.outward);
        const int steps = std::abs(side.edgeOf(window_) - origin) + 1;
        std::vector<Edge> edges = findEdges(image_, ray, {Change::LumaRises, steps, side.halfWindow()});
        if (edges.empty())
            return {line, origin};
        pruneEdges(edges, image_, ray, side.halfWindow());
        // Of equally red edges the first in the list wins.
        const Edge leastRed =
            std::ranges::min(edges, {}, [&](Edge edge) { return image_.ycbcr(ray.at(edge.step)).cr; });
        return {line, origin, origin + side.outward * leastRed.step};
    }

    const Image& image_;
    const Pupil& pupil_;
    Rect pupilBounds_;
    bool trustsRegion_;
    Rect window_;
};

bool isTooWide(const EndRow& row)
{
    // The row holds last - first + 1 columns, so one of exactly the longest side still passes.
    return row.columns.last - row.columns.first >= Region::kLongestSide;
}

} // namespace

std::optional<Outline> traceBoundary(const Image& image, const Location& location, const Pupil& pupil)
{
    const BoundaryScanner scanner(image, location, pupil);
    Outline outline = {.left = scanner.scanRows(-1), .right = scanner.scanRows(1)};
    // Both sides have one line for each row of the pupil's bounds, so the left one's first and
    // last line serve for both. The pupil must have at least one row.
    const EndRow first = outline.endRow(outline.left.lines.front().line, &ScanLine::boundary);
    const EndRow last = outline.endRow(outline.left.lines.back().line, &ScanLine::boundary);
    if (isTooWide(first) || isTooWide(last))
        return std::nullopt;
    outline.top = scanner.scanColumns(-1, first);
    outline.bottom = scanner.scanColumns(1, last);
    trimCorners(outline);
    return outline;
}

} // namespace qv::redeye

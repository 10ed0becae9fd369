/*
 * Recognises print in the focus statistics of a near, still frame without faces. The focus
 * responses are stretched to one edge map, which both searches share; each then cuts its own mask
 * from it, with a higher threshold for barcodes than for text. The barcode search goes first. A
 * document must pass three tests: scans across its text, the luma of its blank cells, and the
 * spread of tones in the whole frame. The buffers are reused from frame to frame and hold no state
 * that a later frame reads.
 */
#include "aiq/dsd/print_detector.h"

#include "aiq/statistics/region_labels.h"

#include <algorithm>
#include <cstdlib>

namespace qv::aiq::dsd {
namespace {

using Map = Grid<const std::uint8_t>;

constexpr int kMaxMotionPercent = 20;
constexpr int kMaxDocumentDistanceMm = 500;
constexpr int kBarcodeDistanceLimitMm = 200;
constexpr int kMinGridSide = 20;
constexpr int kPageMargin = 5; ///< cells

// On the edge map's scale of 0..255.
constexpr float kBarcodeEdge = 100;
constexpr float kTextEdge = 77;
// Cells between this and the text threshold count neither as text nor as blank paper.
constexpr int kBlankEdge = 10;

/// Stretches the responses inside the border to 0..255. The border is 0.
void mapEdges(Grid<const std::int32_t> responses, Grid<std::uint8_t> edges)
{
    // The search starts at an inner cell, so the grid needs at least three cells each way; detect
    // demands 20.
    std::int32_t weakest = responses.at(1, 1);
    std::int32_t strongest = weakest;
    for (int y = 1; y < responses.height - 1; ++y) {
        for (int x = 1; x < responses.width - 1; ++x) {
            weakest = std::min(weakest, responses.at(x, y));
            strongest = std::max(strongest, responses.at(x, y));
        }
    }
    // A flat map has no range to stretch: equal responses all become 255, or 0 if they are 0.
    // Otherwise, with responses from 100 to 600, one of 300 becomes 200 * 255 / 500 = 102. The 64
    // bits keep the product from overflowing.
    const std::int64_t origin = weakest == strongest ? 0 : weakest;
    const std::int64_t range = strongest == origin ? 1 : strongest - origin;

    // The loops skip the border, which would otherwise keep values from an earlier frame.
    std::ranges::fill(edges.cells, 0);
    for (int y = 1; y < responses.height - 1; ++y) {
        for (int x = 1; x < responses.width - 1; ++x)
            edges.at(x, y) = static_cast<std::uint8_t>((responses.at(x, y) - origin) * 255 / range);
    }
}

/// A mask read along its rows or along its columns.
struct Lines {
    Map mask;
    bool areRows;

    int count() const { return areRows ? mask.height : mask.width; }
    int length() const { return areRows ? mask.width : mask.height; }
    int at(int line, int position) const { return areRows ? mask.at(position, line) : mask.at(line, position); }

    /// The share of edges on the fullest line, within the middle of the frame.
    float fullest() const
    {
        // Only the middle half is read each way. A length of 40 gives positions 10 to 29, and the
        // sum of the mask's ones is divided by 20.
        const int first = count() / 4;
        const int start = length() / 4;
        int most = 0;
        for (int line = first; line < 3 * first; ++line) {
            int edges = 0;
            for (int position = start; position < 3 * start; ++position)
                edges += at(line, position);
            most = std::max(most, edges);
        }
        return static_cast<float>(most) / static_cast<float>(2 * start);
    }

    int transitions(int line) const
    {
        int changes = 0;
        for (int position = kPageMargin; position < length() - kPageMargin; ++position)
            changes += at(line, position) != at(line, position - 1) ? 1 : 0;
        return changes;
    }
};

/// Three scans across the text meet about as many of its lines.
bool hasEvenText(Map mask)
{
    constexpr float kMaxSpreadPerCell = 0.35F;
    const Lines rows{mask, true};
    const Lines columns{mask, false};
    // A line of text fills the rows or columns that run along it, so the direction whose fullest
    // line is emptier is the one that crosses the text.
    const Lines& scans = rows.fullest() < columns.fullest() ? rows : columns;
    const int quarter = scans.count() / 4;
    const int first = scans.transitions(quarter);
    const int middle = scans.transitions(2 * quarter);
    const int last = scans.transitions(3 * quarter);
    // Only neighbouring scans are compared. With scans 40 cells long the limit is 14, so counts of
    // 10, 20 and 30 pass with a spread of 10.
    const int spread = std::max(std::abs(first - middle), std::abs(middle - last));
    return first + middle + last > 0 &&
           static_cast<float>(spread) < kMaxSpreadPerCell * static_cast<float>(scans.length());
}

/// Samples the blank cells along two rows and three columns.
bool hasEvenPaper(Map edges, const ColorGrid& colors)
{
    constexpr int kMaxLumaSpread = 40;
    int darkest = 255;
    int brightest = 0;
    for (int y = kPageMargin; y < edges.height - kPageMargin; ++y) {
        const bool wholeRow = y == kPageMargin || y == edges.height / 2;
        // Puts three columns between the margins: a width of 40 gives a step of 14 and samples at
        // 5, 19 and 33. The smallest grid side that detect accepts keeps the step above 0, without
        // which the loop would not end.
        const int step = wholeRow ? 1 : (edges.width - 2 * kPageMargin - 1) / 2;
        for (int x = kPageMargin; x < edges.width - kPageMargin; x += step) {
            if (edges.at(x, y) >= kBlankEdge)
                continue;
            const int luma = lumaOf(colorAt(colors, edges.size(), x, y));
            darkest = std::min(darkest, luma);
            brightest = std::max(brightest, luma);
        }
    }
    return brightest - darkest < kMaxLumaSpread;
}

/// Mostly paper, with some ink.
bool hasTonesOfPrint(const Observation& seen)
{
    constexpr int kPaperRange = 50;
    constexpr int kMinInkContrast = 25;
    const int paper = seen.percentile(0.95F);
    // The 95th percentile stands for the paper. Values of 200, 170 and 150 at 0.95, 0.5 and 0.05
    // pass: the median is 30 below the paper and the ink 50 below. Without histograms all three
    // are 0, and the contrast test fails.
    return paper - seen.percentile(0.5F) < kPaperRange && paper - seen.percentile(0.05F) >= kMinInkContrast;
}

} // namespace

// Sized once for the largest grid; detect lays views of the frame's own grid size over the
// buffers.
PrintDetector::PrintDetector(GridSize maxGrid)
    : edges_(maxGrid.cellCount()), mask_(maxGrid.cellCount()), barcode_(maxGrid)
{
}

qv_aiq_scene PrintDetector::detect(const Observation& seen)
{
    const ColorGrid* colors = seen.frame.colorGrid();
    const FocusGrid* focus = seen.frame.focusGrid();
    if (!seen.wants(QV_AIQ_SCENE_DOCUMENT | QV_AIQ_SCENE_BARCODE) || seen.hasFaces() || !colors || !focus)
        return QV_AIQ_SCENE_NONE;
    // A focus distance that is missing arrives here as 10000 mm, and so ends the search.
    if (seen.motionPercent > kMaxMotionPercent || seen.distanceMm > kMaxDocumentDistanceMm ||
        std::min(focus->width, focus->height) < kMinGridSide)
        return QV_AIQ_SCENE_NONE;

    const auto edges = gridOver(edges_, focus->size());
    const auto mask = gridOver(mask_, focus->size());
    mapEdges(focus->gridA(), edges);

    if (seen.wants(QV_AIQ_SCENE_BARCODE) && seen.distanceMm < kBarcodeDistanceLimitMm) {
        thresholdMask(edges.readOnly(), kBarcodeEdge, mask);
        if (barcode_.find(mask.readOnly(), *colors, seen.frame.colorCorrection()))
            return QV_AIQ_SCENE_BARCODE;
    }
    if (seen.wants(QV_AIQ_SCENE_DOCUMENT)) {
        // Overwrites the barcode mask, which is no longer needed by now.
        thresholdMask(edges.readOnly(), kTextEdge, mask);
        if (hasEvenText(mask.readOnly()) && hasEvenPaper(edges.readOnly(), *colors) && hasTonesOfPrint(seen))
            return QV_AIQ_SCENE_DOCUMENT;
    }
    return QV_AIQ_SCENE_NONE;
}

} // namespace qv::aiq::dsd

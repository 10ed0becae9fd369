/*
 * Decides whether the GDC can follow the source tetragon of each output block, and prints the
 * blocks it refuses. checkBlocks takes four neighbouring grid points as corners, inWindow makes
 * them Q10 offsets from the tetragon's top left, and checkTetragon judges them. The slope limit
 * comes first, then the check for the scan direction, which sizes the window from the tetragon's
 * extent, rules out some shapes when two pixels are made at once, and compares the widest scan
 * with the room in the window. The first objection ends a block's check, and nothing is kept from
 * one block to the next.
 */
#include "dvs/gdc_constraints.h"

#include "dvs/fixed_point.h"

#include <bit>

namespace qv::dvs {
namespace {

using Corners = Tetragon<WindowPoint>;

// 2048 / 64 = 32 rows. A window this tall is a single vector wide.
constexpr int kTallestWindow = kWindowPixels / kVectorPixels;
constexpr int kWidestMargin = 3;
constexpr const char* kBadWindow = "WOI not configured properly!";

// The shift rounds down below zero as well: -1 gives pixel -1, where a division would give 0.
std::int64_t pixelOf(std::int64_t coordinate)
{
    return coordinate >> kCoordinateBits;
}

/// At least 1. Anything larger than the window stays larger than it.
int powerOfTwoFrom(std::int64_t pixels)
{
    // The upper bound keeps the result within an int. The lower one turns zero and negative sizes
    // into 1, so that callers can divide by the result.
    return static_cast<int>(std::bit_ceil(static_cast<unsigned>(std::clamp<std::int64_t>(pixels, 1, 1 << 30))));
}

/// The pixels that the interpolation reads beyond the one it stands on.
int interpolationMargin(const qv_dvs2_hw_config& mode)
{
    if (mode.interpolation == QV_DVS2_INTERPOLATION_BICUBIC)
        return kWidestMargin;
    return mode.interpolation == QV_DVS2_INTERPOLATION_BILINEAR ? 1 : 0;
}

int filterMargin(const qv_dvs2_hw_config& mode)
{
    // Above 1X1 the margin is 3 pixels whatever the interpolation.
    return mode.performance_point > QV_DVS2_PERFORMANCE_1X1 ? kWidestMargin : interpolationMargin(mode);
}

/// 2 when the GDC makes two pixels at once in the direction of `pair`.
int stepOf(const qv_dvs2_hw_config& mode, int pair)
{
    return mode.performance_point == pair || mode.performance_point == QV_DVS2_PERFORMANCE_2X2 ? 2 : 1;
}

/// Output pixels that are made at once must lie close together in the source.
bool areSlopesAllowed(const Corners& source, const qv_dvs2_hw_config& mode, Extent block)
{
    // Source pixels per output pixel, in Q10, summed over the directions in which two pixels are
    // made at once.
    std::int64_t limit = 3 * kCoordinateOne;
    switch (mode.interpolation) {
    case QV_DVS2_INTERPOLATION_NEAREST:
        break;
    case QV_DVS2_INTERPOLATION_BILINEAR:
        limit = 2 * kCoordinateOne;
        break;
    case QV_DVS2_INTERPOLATION_TABLE:
        if (mode.performance_point == QV_DVS2_PERFORMANCE_2X2)
            return false;
        break;
    // The remaining interpolations pass without a slope limit.
    default:
        return true;
    }

    // Applied to x and y separately. The longer of two opposite edges counts, divided by the
    // block's size, which must not be zero. Bilinear at 2X1 with a block of 64 columns: an edge
    // that spans 128 pixels gives 131072 / 64 = 2048, which is just within the limit.
    const auto fits = [&](std::int64_t WindowPoint::*axis) {
        const auto edge = [&](WindowPoint from, WindowPoint to) { return std::abs(to.*axis - from.*axis); };
        std::int64_t reach = 0;
        if (stepOf(mode, QV_DVS2_PERFORMANCE_2X1) == 2)
            reach += std::max(edge(source.topLeft, source.topRight), edge(source.bottomLeft, source.bottomRight)) /
                     block.columns;
        if (stepOf(mode, QV_DVS2_PERFORMANCE_1X2) == 2)
            reach += std::max(edge(source.topLeft, source.bottomLeft), edge(source.topRight, source.bottomRight)) /
                     block.rows;
        return reach <= limit;
    };
    return fits(&WindowPoint::x) && fits(&WindowPoint::y);
}

/// One coordinate along an edge of the tetragon.
struct Edge {
    std::int64_t from;
    std::int64_t to;

    // Divides last, so that the fraction is lost once: from 0 to 1000, position 1 of 64 gives 1000
    // / 64 = 15. `length` must not be zero.
    std::int64_t at(int position, int length) const { return (from * (length - position) + to * position) / length; }
};

/// The most source pixels that any scan from `start` to `end` crosses sideways.
std::int64_t widestScan(Edge start, Edge end, int scans, int step)
{
    std::int64_t widest = 0;
    // With a step of 2, the first scan of each pair stands for both.
    for (int scan = 0; scan < scans; scan += step) {
        const std::int64_t first = pixelOf(start.at(scan, scans));
        const std::int64_t last = end.at(scan, scans);
        // A scan that moves to the right and ends exactly on a pixel's left border does not enter
        // that pixel. From pixel 0 to 2048 it crosses 2 pixels, to 2049 it crosses 3.
        const bool endsOnBoundary = last % kCoordinateOne == 0 && pixelOf(last) > first;
        widest = std::max(widest, std::abs(first - pixelOf(last)) + (endsOnBoundary ? 0 : 1));
    }
    return widest;
}

// Scans run from the top edge to the bottom edge, one per output column. The height is fixed
// first, and the width is what the pixel budget leaves.
Verdict checkColumnScan(const Corners& source, const qv_dvs2_hw_config& mode, Extent block)
{
    const auto& [topLeft, topRight, bottomLeft, bottomRight] = source;
    // The + 1 turns the lowest pixel's index into a count. Lowest pixel 20 with bilinear needs 22
    // rows, so the window gets 32 and is 64 columns wide.
    const int height = powerOfTwoFrom(pixelOf(std::max(bottomLeft.y, bottomRight.y)) + 1 + interpolationMargin(mode));
    const Extent window{kWindowPixels / height, height};
    if (height > kTallestWindow)
        return {kBadWindow, window};
    // A window of 32 rows has one vector and no spare one to slide into, so the whole tetragon
    // must fit in its 64 columns.
    const bool canSlide = height < kTallestWindow;
    if (!canSlide && pixelOf(std::max(topRight.x, bottomRight.x)) + filterMargin(mode) + 1 > kVectorPixels)
        return {"WOI configured to 64x32, not enough space for sliding to the right!", window};

    const int step = stepOf(mode, QV_DVS2_PERFORMANCE_2X1);
    // Refuses a tetragon that grows taller to the right at both its top and its bottom edge.
    if (step == 2 && topLeft.y > topRight.y && bottomLeft.y < bottomRight.y)
        return {"Y1: Tetragon shape not allowed with selected performance point!", window};
    // The opposite case, shrinking to the right. Here a level top edge is enough together with a
    // rising bottom edge.
    if (step == 2 && topLeft.y <= topRight.y && bottomLeft.y > bottomRight.y)
        return {"Y0: Tetragon shape not allowed with selected performance point!", window};

    const auto widest = widestScan({topLeft.x, topRight.x}, {bottomLeft.x, bottomRight.x}, block.columns, step);
    // A window that slides keeps one vector free for it. At 16 rows it has 128 columns, of which
    // 64 remain for the scan and its margin.
    if (widest + filterMargin(mode) > window.columns - (canSlide ? kVectorPixels : 0))
        return {"Not enough vectors in WOI to process current tetragon input column!", window};
    return {nullptr, window};
}

// The counterpart of checkColumnScan with the axes swapped: scans run from the left edge to the
// right edge, and the width is fixed first.
Verdict checkLineScan(const Corners& source, const qv_dvs2_hw_config& mode, Extent block)
{
    const auto& [topLeft, topRight, bottomLeft, bottomRight] = source;
    const std::int64_t lastPixel = pixelOf(std::max(topRight.x, bottomRight.x)) + interpolationMargin(mode);
    // Rounds up to whole vectors with the last pixel included: 63 gives 64, and 64 gives 128.
    const std::int64_t width = (lastPixel + kVectorPixels) / kVectorPixels * kVectorPixels;
    // The rows follow from the next power of two: a width of 192 counts as 256 and leaves 8 rows.
    // Beyond 2048 columns no row is left, and the scan check below refuses the block.
    const Extent window{saturate<int>(width), kWindowPixels / powerOfTwoFrom(width)};
    // Reached when the right corners lie left of the origin: the width is then 0 or less, counts
    // as 1 and yields 2048 rows.
    if (window.rows > kTallestWindow)
        return {kBadWindow, window};

    const int step = stepOf(mode, QV_DVS2_PERFORMANCE_1X2);
    if (step == 2 && topLeft.x > bottomLeft.x && topRight.x < bottomRight.x)
        return {"X1: Tetragon shape not allowed with selected performance point!", window};
    if (step == 2 && topLeft.x <= bottomLeft.x && topRight.x > bottomRight.x)
        return {"X0: Tetragon shape not allowed with selected performance point!", window};

    const auto widest = widestScan({topLeft.y, bottomLeft.y}, {topRight.y, bottomRight.y}, block.rows, step);
    if (widest + filterMargin(mode) > window.rows)
        return {"Not enough lines in WOI to process current tetragon input line!", window};
    return {nullptr, window};
}

// The origin is a whole pixel, so the corners keep their fractions: with left corners at 10.5 and
// 10.25, the origin is 10 and they become 512 and 256. Right corners can come out negative.
Corners inWindow(const Tetragon<Point>& source)
{
    // The 32-bit limit on each coordinate leaves room in 64 bits for the differences taken below.
    const auto fixed = [](float pixels) -> std::int64_t {
        return saturate<std::int32_t>(std::round(pixels * kCoordinateOne));
    };
    const std::int64_t left = pixelOf(fixed(std::min(source.topLeft.x, source.bottomLeft.x))) * kCoordinateOne;
    const std::int64_t top = pixelOf(fixed(std::min(source.topLeft.y, source.topRight.y))) * kCoordinateOne;
    const auto relative = [&](Point corner) { return WindowPoint{fixed(corner.x) - left, fixed(corner.y) - top}; };
    return {relative(source.topLeft), relative(source.topRight), relative(source.bottomLeft),
            relative(source.bottomRight)};
}

// Needs a verdict with an objection, since that is printed as a string. P0 to P3 are top left, top
// right, bottom left and bottom right.
void printRefusal(const Tetragon<Point>& source, const Verdict& verdict, const Printer& print)
{
    print("qv_dvs:%s \n", verdict.objection);
    print("qv_dvs:woix: %d\n", verdict.window.columns);
    print("qv_dvs:woiy: %d\n", verdict.window.rows);
    int number = 0;
    for (const Point& corner : {source.topLeft, source.topRight, source.bottomLeft, source.bottomRight})
        print("qv_dvs:P%d: %f,%f\n", number++, corner.x, corner.y);
    const Corners relative = inWindow(source);
    number = 0;
    for (const WindowPoint& corner : {relative.topLeft, relative.topRight, relative.bottomLeft, relative.bottomRight})
        print("qv_dvs:P%d_rel: %d,%d\n", number++, saturate<int>(pixelOf(corner.x)), saturate<int>(pixelOf(corner.y)));
    print("qv_dvs:|P0x-P1x|: %f\n", std::abs(source.topLeft.x - source.topRight.x));
    print("qv_dvs:|P0y-P1y|: %f\n", std::abs(source.topLeft.y - source.topRight.y));
    print("qv_dvs:|P2y-P3y|: %f\n", std::abs(source.bottomLeft.y - source.bottomRight.y));
    print("qv_dvs:|P0y-P2y|: %f\n", std::abs(source.topLeft.y - source.bottomLeft.y));
}

} // namespace

Verdict checkTetragon(const Corners& source, const qv_dvs2_hw_config& mode, Extent block)
{
    // Refused here, a block has no window yet, and the report shows the default one.
    if (!areSlopesAllowed(source, mode, block))
        return {"Coordinates not allowed with selected performance point!"};
    return mode.scan_mode == QV_DVS2_SCAN_LINES ? checkLineScan(source, mode, block)
                                                : checkColumnScan(source, mode, block);
}

bool checkBlocks(const PointGrid& grid, const qv_dvs2_hw_config& mode, const Printer& print)
{
    bool allPass = true;
    // Blocks lie between points, so there is one fewer per direction than points. A grid with
    // fewer than two rows or columns has no blocks and passes.
    for (int row = 0; row + 1 < grid.size.rows; ++row) {
        for (int column = 0; column + 1 < grid.size.columns; ++column) {
            const Tetragon<Point> source{grid.at(column, row), grid.at(column + 1, row), grid.at(column, row + 1),
                                         grid.at(column + 1, row + 1)};
            const Verdict verdict = checkTetragon(inWindow(source), mode, grid.block);
            if (!verdict.objection)
                continue;
            // The loop goes on after a refusal, so that one run reports every block that fails.
            printRefusal(source, verdict, print);
            print("qv_dvs:x=%d y=%d\n", column, row);
            allPass = false;
        }
    }
    return allPass;
}

} // namespace qv::dvs

#include "aiq/af/region.h"

namespace qv::aiq::af {
namespace {

constexpr int kCoordinateBits = 13;
constexpr int kDefaultWidthPercent = 70;
constexpr int kDefaultHeightPercent = 67;
constexpr int kSmallestOddGridWithOverlap = 21;

bool insideFrame(const qv_aiq_af_window& rectangle)
{
    const auto fits = [](std::int64_t start, std::int64_t length) {
        return start >= 0 && length >= 0 && start + length <= QV_AIQ_COORD_MAX;
    };
    return fits(rectangle.left, rectangle.width) && fits(rectangle.top, rectangle.height);
}

bool coversAThird(int length)
{
    return (length * 256) >> kCoordinateBits >= 85;
}

/// Windows overlap by laying more columns on the grid than there are windows.
void chooseOverlap(FocusWindowLayout& cells, int gridWidth, bool wholeFrame)
{
    const int columns = cells.windowsPerRow;
    cells.overlapFactor = 1;
    if (wholeFrame) {
        if (gridWidth >= columns + 3)
            cells.overlapFactor = 4;
    } else if (gridWidth > 2 * columns && (gridWidth % 2 == 0 || gridWidth >= kSmallestOddGridWithOverlap)) {
        cells.overlapFactor = 2;
    }
    cells.windowsAcross = columns + cells.overlapFactor - 1;
}

/// A small subject gets windows of a fixed size, wider in the dark, so that their sums stay above the noise.
GridSize windowSizeForSubject(const qv_aiq_af_window& subject, GridSize grid, int across, int down, Level brightness)
{
    const int askedWidth = roundedQuotient((grid.width * subject.width) >> kCoordinateBits, across);
    const int askedHeight = roundedQuotient((grid.height * subject.height) >> kCoordinateBits, down);
    if (coversAThird(subject.width))
        return {askedWidth, askedHeight};
    if (brightness < light::kTooDarkForSmallWindows)
        return {roundedQuotient(grid.width, 2 * across), roundedQuotient(grid.height / 2, 2 * down)};
    return {grid.width / (3 * across),
            coversAThird(subject.height) ? askedHeight : roundedQuotient(3 * grid.height, 10 * down)};
}

/// The first of `span` cells that are centred on a stretch of the frame, as far as the grid allows.
int firstCell(std::int64_t start, std::int64_t length, int span, int gridCells)
{
    const std::int64_t centre = ((start + length / 2) * gridCells) >> kCoordinateBits;
    const std::int64_t first = centre + span / 2 >= gridCells ? gridCells - span : centre - span / 2;
    return static_cast<int>(std::max<std::int64_t>(first, 0));
}

} // namespace

bool Region::movedTo(const qv_aiq_af_window& rectangle) const
{
    const auto moved = [](std::int64_t start, std::int64_t length, std::int64_t oldStart, std::int64_t oldLength) {
        const std::int64_t bothEdges = std::abs(start - oldStart) + std::abs(start + length - oldStart - oldLength);
        return bothEdges * 100 > 3 * QV_AIQ_COORD_MAX;
    };
    return moved(rectangle.left, rectangle.width, current.left, current.width) ||
           moved(rectangle.top, rectangle.height, current.top, current.height);
}

void Region::request(const qv_aiq_af_window& rectangle)
{
    requested = rectangle;
    changed = true;
}

void Region::requestDefault()
{
    request(kDefaultRegion);
    fromCaller = false;
    fromFace = false;
}

void Region::layOut(GridSize focusGrid, const Layout& layout, bool video, Level sceneBrightness)
{
    if (focusGrid.height == 0)
        return;
    grid = focusGrid;
    squarishGrid = 2 * grid.width < 3 * grid.height;
    const bool wholeFrame = video && !squarishGrid;

    cells.windowCount = layout.count;
    cells.windowsPerRow = layout.columns;
    cells.windowsDown = layout.rows;
    chooseOverlap(cells, grid.width, wholeFrame);

    const GridSize largest{grid.width / cells.windowsAcross, grid.height / layout.rows};
    GridSize window = largest;
    if (wholeFrame) {
        requestDefault();
    } else if (subjectKnown() && insideFrame(requested)) {
        window = windowSizeForSubject(requested, grid, cells.windowsAcross, layout.rows, sceneBrightness);
    } else {
        window = {roundedQuotient(kDefaultWidthPercent * grid.width, 100 * cells.windowsAcross),
                  roundedQuotient(kDefaultHeightPercent * grid.height, 100 * layout.rows)};
        if (!squarishGrid)
            requestDefault();
    }
    cells.cellsAcross = std::max(std::min(window.width, largest.width), 1);
    cells.cellsDown = std::max(std::min(window.height, largest.height), 1);
    cells.firstColumn = firstCell(requested.left, requested.width, cells.cellsAcross * cells.windowsAcross, grid.width);
    cells.firstRow = firstCell(requested.top, requested.height, cells.cellsDown * layout.rows, grid.height);
}

} // namespace qv::aiq::af

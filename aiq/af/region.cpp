#include "aiq/af/region.h"

#include <optional>

namespace qv::aiq::af {
namespace {

constexpr int kCoordinateBits = 13;
constexpr int kDefaultWidthPercent = 70;
constexpr int kDefaultHeightPercent = 67;
constexpr int kSmallestOddGridWithOverlap = 21;

struct Stretch {
    std::int32_t start;
    std::int32_t length;
};

/// The part of a stretch of the frame's width or height that lies in the frame. One that runs past the far edge is
/// refused.
std::optional<Stretch> partInFrame(std::int64_t start, std::int64_t length)
{
    // A face at the left or top border starts before the frame. Refused, it would leave the lens to whatever lies in
    // the middle; taken whole, its windows would be centred beside it. Its visible part is the subject.
    const std::int64_t end = start + length;
    if (length < 0 || end > QV_AIQ_COORD_MAX || (start < 0 && end <= 0))
        return std::nullopt;
    const std::int64_t inside = std::max<std::int64_t>(start, 0);
    return Stretch{static_cast<std::int32_t>(inside), static_cast<std::int32_t>(end - inside)};
}

std::optional<qv_aiq_af_window> partInFrame(const qv_aiq_af_window& rectangle)
{
    const std::optional<Stretch> across = partInFrame(rectangle.left, rectangle.width);
    const std::optional<Stretch> down = partInFrame(rectangle.top, rectangle.height);
    if (!across || !down)
        return std::nullopt;
    return qv_aiq_af_window{across->start, down->start, across->length, down->length};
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
    const std::optional<qv_aiq_af_window> subject =
        !wholeFrame && subjectKnown() ? partInFrame(requested) : std::nullopt;
    if (wholeFrame) {
        requestDefault();
    } else if (subject) {
        window = windowSizeForSubject(*subject, grid, cells.windowsAcross, layout.rows, sceneBrightness);
    } else {
        window = {roundedQuotient(kDefaultWidthPercent * grid.width, 100 * cells.windowsAcross),
                  roundedQuotient(kDefaultHeightPercent * grid.height, 100 * layout.rows)};
        if (!squarishGrid)
            requestDefault();
    }
    const qv_aiq_af_window& centredOn = subject ? *subject : requested;
    // Rounded sizes may add up to more than the grid, and the sums would be read beyond it.
    cells.cellsAcross = std::max(std::min(window.width, largest.width), 1);
    cells.cellsDown = std::max(std::min(window.height, largest.height), 1);
    cells.firstColumn = firstCell(centredOn.left, centredOn.width, cells.cellsAcross * cells.windowsAcross, grid.width);
    cells.firstRow = firstCell(centredOn.top, centredOn.height, cells.cellsDown * layout.rows, grid.height);
}

} // namespace qv::aiq::af

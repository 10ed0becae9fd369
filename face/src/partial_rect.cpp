#include "face/src/partial_rect.h"

#include "face/src/log.h"

#include <algorithm>

namespace qv::face {
namespace {

/// A piece is complete when less than this is left of the budget.
constexpr int kMinBudget = 12;

enum class Cover { Free, Partly, Covered };

Cover coverOf(const Box& cell, std::span<const Box> tracked)
{
    Cover cover = Cover::Free;
    for (const Box& face : tracked) {
        if (cell.empty() || !overlapExceeds(cell, face, 5))
            continue;
        if (5 * intersection(cell, face).area() >= 4 * cell.area())
            return Cover::Covered;
        cover = Cover::Partly;
    }
    return cover;
}

/// Reaches from `corner` to the next edges of the frame or of a face.
Box gridCellAt(Point corner, Size frame, std::span<const Box> tracked)
{
    Box cell{corner.x, corner.y, frame.width, frame.height};
    for (const Box& face : tracked) {
        for (const int edge : {face.left, face.right})
            if (edge > corner.x)
                cell.right = std::min(cell.right, edge);
        for (const int edge : {face.top, face.bottom})
            if (edge > corner.y)
                cell.bottom = std::min(cell.bottom, edge);
    }
    return cell;
}

/// A whole column is cut in width, a part of one in height.
Box cutToBudget(const Box& cell, bool wholeColumn, int budget, int scale)
{
    const int keptLength = wholeColumn ? cell.height() : cell.width();
    const int cutLength = wholeColumn ? cell.width() : cell.height();
    const std::int64_t affordable =
        std::int64_t{budget} * kUnitScale / scale / std::max(1, keptLength * scale / kUnitScale);
    const auto length = static_cast<int>(std::clamp<std::int64_t>(affordable, 0, cutLength));
    Box cut = cell;
    if (wholeColumn)
        cut.right = cell.left + length;
    else
        cut.bottom = cell.top + length;
    return scaledArea(cut, scale) < scaledArea(cell, scale) ? cut : cell;
}

} // namespace

std::int64_t scaledArea(const Box& box, int scale)
{
    const auto scaled = [&](int length) { return (std::int64_t{length} * scale + kUnitScale - 1) / kUnitScale; };
    return scaled(box.width()) * scaled(box.height());
}

PartialRect getPartialRect(Size frame, std::span<const Box> tracked, Point& progress, int budget, int scale)
{
    using enum PartialRect::Outcome;
    Box taken;
    bool wholeColumn = progress.y == 0;
    for (;;) {
        Box cell = gridCellAt(progress, frame, tracked);
        if (wholeColumn)
            cell.bottom = frame.height;
        cell = cutToBudget(cell, wholeColumn, budget, scale);
        if (cell.empty()) {
            QV_FACE_LOG(Error, " !!invaild rect(%d, %d, %d, %d) due to small remaining of limitation(%d)", cell.left,
                        cell.top, cell.right, cell.bottom, budget);
            return {taken, taken.empty() ? NothingFits : MoreToCome};
        }

        const Cover cover = coverOf(cell, tracked);
        // Split a partly covered column whenever nothing is taken yet, not only when it is the first cell: a column
        // after a covered one would otherwise be skipped on every sweep, and a face beside a tracked one never found.
        if (cover == Cover::Partly && wholeColumn && taken.empty()) {
            wholeColumn = false;
            continue;
        }
        if (cover == Cover::Partly && !wholeColumn)
            QV_FACE_LOG(Error, " !!force skipping small ROI!!!!!!!!!!!!!!!!!!!!!!!!!!!");
        if (cover == Cover::Free) {
            taken = taken.empty() ? cell : enclosing(taken, cell);
            budget -= static_cast<int>(scaledArea(cell, scale));
        }

        const bool columnEnds = cell.bottom >= frame.height;
        const bool pieceEnds = cover != Cover::Free || budget < kMinBudget || (columnEnds && !wholeColumn);
        progress = columnEnds ? Point{cell.right, 0} : Point{cell.left, cell.bottom};
        wholeColumn = columnEnds;
        if (progress.x >= frame.width) {
            // Also with nothing taken, when tracked faces cover the rest of the frame: sweeping it again would find
            // nothing either, for ever.
            progress = {};
            return {taken, FrameCompleted};
        }
        if (pieceEnds && !taken.empty())
            return {taken, MoreToCome};
    }
}

} // namespace qv::face

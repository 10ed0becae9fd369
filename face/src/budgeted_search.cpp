#include "face/src/budgeted_search.h"

#include "face/src/partial_rect.h"

namespace qv::face {
namespace {

/// The shorter side of the frame at each level.
constexpr std::array kLevelSides{24, 33, 46, 64, 89, 124, 172, 239, 332, 461, 640};

/// The room that a face takes at its own level.
constexpr Size kScaledWindow{22, 25};

/// Made from each frame's own size, so that a preview that changes size is not searched with the old one's windows.
struct Level {
    int scale;   ///< in 1/1024
    Size window; ///< pixels of the frame

    Level(int index, Size frame)
        : scale(std::min(kUnitScale, kLevelSides[index] * kUnitScale / frame.shorter())),
          window{frame.shorter() * kScaledWindow.width / kLevelSides[index],
                 frame.shorter() * kScaledWindow.height / kLevelSides[index]}
    {
    }
};

PartialRect nextRectangle(Size frame, const Level& level, std::span<const Box> tracked, Point& progress, int budget)
{
    const Box whole{0, 0, frame.width, frame.height};
    if (scaledArea(whole, level.scale) < budget && progress == Point{})
        return {whole, PartialRect::Outcome::FrameCompleted};

    // Windows that begin near the edge of a piece must fit too.
    PartialRect piece = getPartialRect(frame, tracked, progress, budget, level.scale);
    if (!piece.box.empty()) {
        piece.box.right = std::min(piece.box.right + level.window.width, frame.width);
        piece.box.bottom = std::min(piece.box.bottom + level.window.height, frame.height);
    }
    return piece;
}

} // namespace

void BudgetedSearch::run(const BrvBitmap& grey, int roll, const SearchLimits& limits)
{
    using enum PartialRect::Outcome;
    BoundedList<Box, kMaxFaces> tracked;
    for (const TrackedFace& face : tracker_.faces())
        tracked.add(face.face.box);

    Cursor& cursor = cursors_[(roll + 180) / kDegreesPerCursor];
    const int firstLevel = cursor.level;
    int budget = limits.budget;
    for (;;) {
        const Level level(cursor.level, grey.size());
        const bool wanted = level.window.width > limits.minFaceSize;
        const PartialRect piece = wanted ? nextRectangle(grey.size(), level, tracked, cursor.progress, budget)
                                         : PartialRect{{}, FrameCompleted};
        if (piece.outcome == NothingFits)
            return;
        if (!piece.box.empty() && piece.box.width() >= level.window.width &&
            piece.box.height() >= level.window.height) {
            classifier_.clear();
            classifier_.scanRectangle(grey, piece.box, roll, level.scale);
            tracker_.addCandidates(classifier_.faces(), limits.maxFaces);
        }
        if (piece.outcome == FrameCompleted) {
            cursor = {(cursor.level + 1) % static_cast<int>(kLevelSides.size()), {}};
            if (cursor.level == firstLevel || (wanted && level.scale == kUnitScale))
                return;
        }
        budget -= static_cast<int>(scaledArea(piece.box, level.scale));
        if (budget < piece.box.size().shorter())
            return;
    }
}

} // namespace qv::face

// Cuts a frame into pieces that fit a budget. It is swept in columns from left to right; a column that holds a tracked
// face is swept from top to bottom, and what the face covers is left out.
#pragma once

#include "face/src/geometry.h"

#include <span>

namespace qv::face {

/// The pixels of a box once it is scaled by `scale` / 1024.
std::int64_t scaledArea(const Box& box, int scale);

struct PartialRect {
    enum class Outcome { MoreToCome, FrameCompleted, NothingFits };

    Box box; ///< the corners of the windows to try; may be empty
    Outcome outcome = Outcome::MoreToCome;
};

/// The next piece from `progress` on, which moves past it.
PartialRect getPartialRect(Size frame, std::span<const Box> tracked, Point& progress, int budget, int scale);

} // namespace qv::face

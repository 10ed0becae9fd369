// The part of the frame to focus on, and where its windows lie on the focus grid.
#pragma once

#include "aiq/af/layout.h"

#include <qv/aiq.h>

namespace qv::aiq::af {

/// The middle half of the frame, in library coordinates.
inline constexpr qv_aiq_af_window kDefaultRegion{2048, 2048, 4096, 4096};

struct Region {
    qv_aiq_af_window requested = kDefaultRegion;
    qv_aiq_af_window current = kDefaultRegion; ///< what a new rectangle is compared with
    bool changed = true;                       ///< the windows must be laid out again
    bool fromCaller = false;
    bool fromFace = false;

    GridSize grid; ///< for which `cells` was made
    FocusWindowLayout cells;
    bool squarishGrid = false; ///< narrower than 3:2

    /// Somebody has said what the subject is, so weak windows deserve more trust.
    bool subjectKnown() const { return fromCaller || fromFace; }

    /// By 3 percent of the frame, over two opposite edges together.
    bool movedTo(const qv_aiq_af_window& rectangle) const;

    void request(const qv_aiq_af_window& rectangle);
    void requestDefault();

    /// Makes `cells`. The windows stay inside any grid that has a cell for each of them.
    void layOut(GridSize focusGrid, const Layout& layout, bool video, Level sceneBrightness);
};

} // namespace qv::aiq::af

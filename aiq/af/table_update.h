// Moves the ends of the lens table towards what has been learned, one change at a time, and stretches the entries
// between them to match. Steps grow only with the logarithm of the evidence, so that no few searches can ruin the
// table.
#pragma once

#include "aiq/af/learned_data.h"

namespace qv::aiq::af {

struct TableChanges {
    bool lowest = false;
    bool infinity = false;
    bool macroEnd = false;

    bool any() const { return lowest || infinity || macroEnd; }
};

TableChanges updateLensTable(LensTable& lens, const Optics& optics, const MoveRecord& moves, const EndsRecord& ends);

} // namespace qv::aiq::af

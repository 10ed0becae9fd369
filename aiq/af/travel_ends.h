// Keeps the lowest and the highest of the quiet and of the lively positions up to date as measurements come in.
#pragma once

#include "aiq/af/learned_data.h"

namespace qv::aiq::af {

/// The largest average change, in percent, of a quiet position.
inline constexpr int kLargestQuietChange = 7;

/// After a measurement has changed the position's average from `oldAverage`.
void refile(EndsRecord& ends, const MoveRecord& moves, Position position, int oldAverage);

/// Finds, at either end, the mean position of the outermost percent of the lively measurements. Unlike the lists'
/// means, it is not swayed by a few freak positions.
void rankLivelyEnds(EndsRecord& ends, const MoveRecord& moves);

} // namespace qv::aiq::af

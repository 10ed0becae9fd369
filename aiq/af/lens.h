// Ties lens positions to object distances: a table of calibrated points one way, the thin-lens formula the other.
#pragma once

#include "aiq/af/quantities.h"

namespace qv::aiq::af {

inline constexpr std::uint32_t kInfinityMm = 10000;
inline constexpr std::uint32_t kHyperfocalMm = 2800;

struct Optics {
    std::uint16_t focalLengthUm = 4390;
    Position infinityTolerance = 80; ///< how far true infinity may lie from the calibrated position
    Position infinityMargin = 80;    ///< travel to keep free below infinity
    int extensionAt100mmUm = 202;    ///< how far the lens stands out from its infinity position
    int extensionAt1200mmUm = 16;
    Position highestPosition = 1023; ///< of the actuator
    Position lowestPosition = 0;
    std::uint64_t settleTimeUs = 24000;
};

/// The positions that are sharp at the calibration distances, and the ends of the usable travel.
struct LensTable {
    Position lowest = 100;
    Position infinity = 175;
    Position at2800mm = 181;
    Position at1200mm = 190;
    Position at950mm = 197;
    Position at500mm = 207;
    Position at300mm = 230;
    Position at100mm = 380;
    Position at85mm = 400;
    Position macroEnd = 430;
    bool inverted = false; ///< the actuator counts down towards macro

    /// The ten positions in the order above.
    static constexpr std::array<Position LensTable::*, 10> positions()
    {
        return {&LensTable::lowest,  &LensTable::infinity, &LensTable::at2800mm, &LensTable::at1200mm,
                &LensTable::at950mm, &LensTable::at500mm,  &LensTable::at300mm,  &LensTable::at100mm,
                &LensTable::at85mm,  &LensTable::macroEnd};
    }

    /// The focusing range, from infinity to 85 mm, and its length for a table that does not ascend.
    Position range() const { return at85mm - infinity; }
    Position span() const { return std::abs(range()); }

    Position atPercent(int percent) const { return infinity + percent * range() / 100; }
    Position atPercentOfSpan(int percent) const { return infinity + percent * span() / 100; }
    Position atQuarter() const { return infinity + (range() >> 2); }
    Position atEighth() const { return infinity + (range() >> 3); }

    /// About an arm's length: midway between the positions of 950 mm and 500 mm.
    Position atArmsLength() const { return at950mm + ((at500mm - at950mm) >> 1); }

    // Points in the overtravel, between the lowest position and infinity.
    Position nearLowest() const { return lowest + 3 * (at85mm - lowest) / 100; }
    Position halfwayToInfinity() const { return lowest + ((infinity - lowest) >> 1); }
    Position threeFifthsToInfinity() const { return lowest + (infinity - lowest) * 6 / 10; }
    Position threeQuartersToInfinity() const { return lowest + ((3 * (infinity - lowest)) >> 2); }

    /// 1 at infinity, falling evenly to 1 - `lossAtMacro` at the macro end.
    float positionWeight(Position position, float lossAtMacro) const;
};

/// Piecewise linear between the table's entries, from 10000 mm down to 85 mm.
std::uint32_t distanceFromPosition(const LensTable& lens, Position position);

/// Neither of these goes beyond the macro end.
Position positionFromDistance(const LensTable& lens, const Optics& optics, std::uint32_t objectDistanceMm);
Position positionFromImageDistance(const LensTable& lens, const Optics& optics, std::uint32_t imageDistanceUm);

} // namespace qv::aiq::af

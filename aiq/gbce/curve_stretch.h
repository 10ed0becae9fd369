// Builds a curve from the tuning's tables: two of them are blended, and the blend is squeezed between the black point
// and the white point.
#pragma once

#include "aiq/gbce/tone_levels.h"

#include <cstdint>
#include <span>

namespace qv::aiq::gbce {

/// A shorter curve is left as the tuning has it.
inline constexpr std::size_t kMinCurveLength = 16;

/// The output levels at which the ramps at the ends of a tone curve join it.
inline constexpr int kToeEnd = 4;
inline constexpr int kShoulderStart = 252;

/// Two tables of the curve's length.
struct TableBlend {
    std::span<const std::uint16_t> base;
    std::span<const std::uint16_t> other;
    std::uint32_t otherWeightQ10 = 0;
};

/// The entries of a curve that lie between black and white.
struct ActiveRange {
    int begin = 0;
    int end = 0;

    /// Black takes at most an eighth of the curve, and white begins no earlier than at a quarter.
    static ActiveRange of(const Levels& levels, int curveLength);
};

/// The flat ends are replaced by ramps to 0 and to 255, so that nothing outside the range is clipped.
void buildToneCurve(const TableBlend& tables, ActiveRange range, std::span<std::uint16_t> curve);

/// The gains grow by the factor by which the range is stretched.
void buildGainCurve(const TableBlend& tables, ActiveRange range, std::span<std::uint16_t> curve);

} // namespace qv::aiq::gbce

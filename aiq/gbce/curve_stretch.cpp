/*
 * Resamples a blend of two tuning tables so that the whole table fits between the black and white
 * entries of a curve. The positions, weights and gains are fixed-point numbers with ten fraction
 * bits. A tone curve then has its flat ends replaced by ramps, while a gain curve is scaled
 * instead. The curve must be stored apart from the tables, since they are read while it is
 * written.
 */
#include "aiq/gbce/curve_stretch.h"

#include "common/numeric.h"

#include <algorithm>

namespace qv::aiq::gbce {
namespace {

using Curve = std::span<std::uint16_t>;

constexpr int kFullOutput = 255;

std::uint32_t mix(std::uint32_t from, std::uint32_t to, std::uint32_t shareQ10)
{
    // The share must not exceed kOneQ10, or the unsigned subtraction wraps. Half a unit is added
    // to round to nearest.
    return (from * (kOneQ10 - shareQ10) + to * shareQ10 + kOneQ10 / 2) >> 10;
}

std::uint32_t sample(std::span<const std::uint16_t> table, std::uint32_t positionQ10)
{
    // A position on an entry counts as the far end of the interval before it: nothing beyond the last is read.
    const std::uint32_t index = positionQ10 == 0 ? 0 : (positionQ10 - 1) >> 10;
    // At position 2048 the index is 1 and the share is full, which yields exactly table[2].
    return mix(table[index], table[index + 1], positionQ10 - (index << 10));
}

void squeeze(const TableBlend& tables, ActiveRange range, std::uint32_t gainQ10, Curve curve)
{
    const auto valueAt = [&](std::uint32_t positionQ10) {
        const std::uint32_t blend =
            mix(sample(tables.base, positionQ10), sample(tables.other, positionQ10), tables.otherWeightQ10);
        return saturate<std::uint16_t>((blend * gainQ10 + kOneQ10 / 2) >> 10);
    };
    const auto lastQ10 = static_cast<std::uint32_t>(tables.base.size() - 1) << 10;
    const auto intervals = static_cast<std::uint32_t>(range.end - range.begin - 1);
    // Rounded down, so no position passes the table's end. With 1024 entries and a range of 100 to
    // 900, 799 steps of 1311 end 63 short of the last position; the fill below sets that entry
    // exactly.
    const std::uint32_t stepQ10 = lastQ10 / intervals;

    std::fill_n(curve.begin(), range.begin, valueAt(0));
    for (std::uint32_t i = 0; i < intervals; ++i)
        curve[range.begin + i] = valueAt(i * stepQ10);
    std::fill(curve.begin() + range.end - 1, curve.end(), valueAt(lastQ10));
}

int rise(int steps, int slopeQ10)
{
    return (steps * slopeQ10 + kOneQ10 - 1) >> 10;
}

/// The curve starts at 0.
void softenToe(Curve curve, int from)
{
    int end = from;
    while (curve[end] < kToeEnd && end < std::ssize(curve) - 1)
        ++end;
    // The end is at least 1 here: with an end of 0 the loop would have read the 0 at the curve's
    // start and moved on.
    const int slopeQ10 = (curve[end] << 10) / end;
    for (int i = 1; i < end; ++i)
        curve[i] = static_cast<std::uint16_t>(rise(i, slopeQ10));
}

/// The curve starts at 0.
void softenShoulder(Curve curve, int from)
{
    int start = from;
    // Stops at the latest on the 0 at the start of the curve.
    while (curve[start] > kShoulderStart)
        --start;
    const int length = static_cast<int>(curve.size());
    const int level = curve[start];
    const int slopeQ10 = ((kFullOutput - level) << 10) / (length - start);
    for (int i = start + 1; i < length; ++i)
        curve[i] = static_cast<std::uint16_t>(level + rise(i - start - 1, slopeQ10));
}

} // namespace

ActiveRange ActiveRange::of(const Levels& levels, int curveLength)
{
    // At the minimum length of 16, black is at most 2 and white at least 4, which leaves squeeze
    // the one interval it must have to divide by.
    return {std::clamp((levels.black * curveLength + kInputRange / 2) >> kInputRangeBits, 0, curveLength / 8),
            std::clamp((levels.white * curveLength) >> kInputRangeBits, curveLength / 4, curveLength)};
}

void buildToneCurve(const TableBlend& tables, ActiveRange range, Curve curve)
{
    squeeze(tables, range, kOneQ10, curve);
    // Both ramps rely on this 0, so it is set before them.
    curve[0] = 0;
    if (range.begin > 0)
        softenToe(curve, range.begin - 1);
    if (range.end + 1 < std::ssize(curve))
        softenShoulder(curve, range.end + 1);
}

void buildGainCurve(const TableBlend& tables, ActiveRange range, Curve curve)
{
    // A range of 256 to 768 in 1024 entries doubles the gains. The limits on the range keep the
    // factor under ten, so its product with a 16-bit value fits 32 bits.
    const auto stretchQ10 = static_cast<std::uint32_t>(std::ssize(curve) * kOneQ10 / (range.end - range.begin));
    squeeze(tables, range, stretchQ10, curve);
}

} // namespace qv::aiq::gbce

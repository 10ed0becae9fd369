// The quantities of auto focus: lens positions, focus values and sets of windows.
#pragma once

#include "aiq/statistics/focus_windows.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstdlib>

namespace qv::aiq::af {

/// A lens position, or a length of travel, in actuator units. Positions grow from infinity towards macro.
using Position = std::int32_t;

/// No actuator counts further. Holding every position within it keeps their sums and products in range.
inline constexpr Position kPositionLimit = 0xFFFF;

constexpr Position boundedPosition(std::int64_t position)
{
    return static_cast<Position>(std::clamp<std::int64_t>(position, -kPositionLimit, kPositionLimit));
}

enum class Direction { None, ToMacro, ToInfinity };

constexpr Direction opposite(Direction direction)
{
    return direction == Direction::ToMacro ? Direction::ToInfinity : Direction::ToMacro;
}

constexpr Position advance(Position from, Direction direction, Position travel)
{
    return direction == Direction::ToMacro ? from + travel : from - travel;
}

/// A focus value or a sum of luma. They are 32-bit numbers; the width is for their products.
using Level = std::int64_t;

/// Grades of a window's focus value.
namespace contrast {
inline constexpr Level kFaint = 49152;
inline constexpr Level kWeak = 131072;
inline constexpr Level kLow = 262144;
inline constexpr Level kFair = 393216;
inline constexpr Level kGood = 524288;
inline constexpr Level kStrong = 786432;
inline constexpr Level kHigh = 1048576;
} // namespace contrast

/// Grades of the filtered scene brightness.
namespace light {
inline constexpr Level kTooDarkForSmallWindows = 48;
inline constexpr Level kDark = 50;
inline constexpr Level kDim = 75;
inline constexpr Level kModerate = 150;
inline constexpr Level kBright = 500;
inline constexpr Level kDaylight = 1801;
} // namespace light

template <typename T>
using PerWindow = std::array<T, kMaxFocusWindows>;

class WindowSet {
public:
    bool has(int window) const { return (bits_ >> window & 1) != 0; }
    void add(int window) { bits_ |= 1u << window; }
    void remove(int window) { bits_ &= ~(1u << window); }
    int count() const { return std::popcount(bits_); }
    std::uint32_t bits() const { return bits_; }

private:
    std::uint32_t bits_ = 0;
};

/// The values of the last few frames, filed by frame number.
template <typename T, unsigned Depth>
class FrameRing {
public:
    void store(std::uint32_t frame, T value) { values_[frame % Depth] = value; }

    /// The value `age` frames before `frame`. The first frame stands in for those before it.
    T at(std::uint32_t frame, unsigned age) const { return values_[frame < age ? 0 : (frame - age) % Depth]; }

    /// The largest difference between any two slots, filled or not.
    T range() const
    {
        const auto [lowest, highest] = std::minmax_element(values_.begin(), values_.end());
        return *highest - *lowest;
    }

private:
    std::array<T, Depth> values_{};
};

/// For numbers that are not negative; a half rounds up.
constexpr int roundedQuotient(int dividend, int divisor)
{
    return (2 * dividend + divisor) / (2 * divisor);
}

/// Counts a frame in a state that may last for ever.
constexpr void countUp(int& frames)
{
    frames = std::min(frames + 1, 0xFFFF);
}

} // namespace qv::aiq::af

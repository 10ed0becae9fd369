// Colours, 0 to 255 a channel. The corrector detects in YCbCr (BT.601, full range) and recolours in RGB.
#pragma once

#include <algorithm>
#include <span>

namespace qv::redeye {

struct Rgb {
    int r = 0;
    int g = 0;
    int b = 0;

    int redness() const { return r - (g + b) / 2; }
};

struct YCbCr {
    int y = 0;
    int cb = 0;
    int cr = 0;
};

using Channel = int YCbCr::*;

/// The bounds are included.
struct ColourBox {
    YCbCr min;
    YCbCr max;

    bool contains(YCbCr c) const
    {
        return c.y >= min.y && c.y <= max.y && c.cb >= min.cb && c.cb <= max.cb && c.cr >= min.cr && c.cr <= max.cr;
    }
};

inline int clampLevel(int level)
{
    return std::clamp(level, 0, 255);
}

inline YCbCr toYCbCr(Rgb c)
{
    return {clampLevel((19589 * c.r + 38444 * c.g + 7503 * c.b) >> 16),
            clampLevel(((-11059 * c.r - 21709 * c.g + 32768 * c.b) >> 16) + 128),
            clampLevel(((32768 * c.r - 27439 * c.g - 5329 * c.b) >> 16) + 128)};
}

/// For writing into a picture that holds YCbCr. The truncating toYCbCr() lowers Cb and Cr by half a level on average;
/// a 2 x 2 block of 4:2:0 is read back and written again by each step of the retouch and by each of its pixels in
/// the blur, and these losses add up to a green or teal cast over the corrected eye.
inline YCbCr toYCbCrRounded(Rgb c)
{
    constexpr int kHalf = 1 << 15;
    return {clampLevel((19589 * c.r + 38444 * c.g + 7503 * c.b + kHalf) >> 16),
            clampLevel(((-11059 * c.r - 21709 * c.g + 32768 * c.b + kHalf) >> 16) + 128),
            clampLevel(((32768 * c.r - 27439 * c.g - 5329 * c.b + kHalf) >> 16) + 128)};
}

inline Rgb toRgb(YCbCr c)
{
    const int cb = c.cb - 128;
    const int cr = c.cr - 128;
    return {clampLevel(c.y + ((91881 * cr) >> 16)), clampLevel(c.y + ((-22554 * cb - 46802 * cr) >> 16)),
            clampLevel(c.y + ((116130 * cb) >> 16))};
}

int squaredDistance(YCbCr a, YCbCr b);

/// All zeros when there are no colours.
YCbCr meanOf(std::span<const YCbCr> colours);

/// Bright and nearly neutral, like the reflection of the flash.
bool isGlint(YCbCr colour);

bool isSkin(YCbCr colour);

} // namespace qv::redeye

// Runs the corrector on drawn stills, and measures what it did.
#pragma once

#include "sim/drawing/eye.h"
#include "sim/drawing/still.h"

#include <qv/redeye.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace qv::test {

using Patch = std::unique_ptr<qv_redeye_patch, decltype(&qv_redeye_free)>;

// The frame borrows the still's bytes, so the still must outlive it and its bytes must not be
// reallocated meanwhile.
inline qv_frame_descr frameOf(sim::Still& still)
{
    return {still.bytes.data(), static_cast<std::uint32_t>(still.bytes.size()), still.width, still.height, still.layout,
            still.stride};
}

// The caller owns the patch, which qv_redeye_free releases. A null result is kept as null, without
// a call to the deleter, so test it before use.
inline Patch correct(const qv_frame_descr& frame, qv_redeye_eye_point eye)
{
    return {qv_redeye_correct(&frame, &eye), qv_redeye_free};
}

// Works on a copy, so the caller's still remains for comparison.
inline sim::Still withPatch(sim::Still still, const qv_redeye_patch& patch)
{
    // A blank still of the patch's size gives the byte count to copy. The patch must therefore
    // have the still's layout, with its rows packed as a Still packs them.
    sim::Still pixels(sim::Picture(patch.frame.width, patch.frame.height, 3), still.layout);
    std::copy_n(static_cast<const std::uint8_t*>(patch.frame.data), pixels.bytes.size(), pixels.bytes.begin());
    still.paste(pixels, patch.x, patch.y);
    return still;
}

/// The mean of `measure(x, y)` over a disc.
template <typename Measure>
double meanOverDisc(float centreX, float centreY, float radius, Measure&& measure)
{
    double sum = 0;
    int count = 0;
    // Walks the square around the disc and keeps pixels whose distance fits. The disc must hold at
    // least one, as the sum is divided by their count.
    for (int y = static_cast<int>(centreY - radius); y <= centreY + radius; ++y) {
        for (int x = static_cast<int>(centreX - radius); x <= centreX + radius; ++x) {
            if (std::hypot(x - centreX, y - centreY) <= radius) {
                sum += measure(x, y);
                ++count;
            }
        }
    }
    return sum / count;
}

/// Over the pupil, without its antialiased rim.
inline double pupilRedness(const sim::Still& still, float centreX, float centreY, float radius)
{
    // Red above the mean of green and blue: (200, 50, 50) gives 150 and any grey gives 0. The
    // radius must be above 1.
    return meanOverDisc(centreX, centreY, radius - 1, [&](int x, int y) {
        const auto [red, green, blue] = still.rgb(x, y);
        return red - (green + blue) / 2;
    });
}

} // namespace qv::test

/*
 * Turns luma differences between an anchor and a frame into linear equations for a motion model's
 * parameters. For each point, the current model fetches the matching 5 x 5 patch of the frame, and
 * the same kernels then measure smoothed brightness and slopes in that patch and in the anchor.
 * The two measurements become one row, whose layout depends on the motion kind. Points whose patch
 * would leave the frame add no row, so the system may have fewer rows than there were points, or
 * none.
 */
#include "ipf/registration/linearisation.h"

#include "common/numeric.h"

#include <cmath>

namespace qv::hdr {
namespace {

// The kernel tables are written out for this reach, so a new value needs new tables.
constexpr int kReach = 2;
constexpr int kPatchSide = 2 * kReach + 1;
constexpr int kPatchArea = kPatchSide * kPatchSide;

using Patch = std::array<std::uint8_t, kPatchArea>;
using Kernel = std::array<std::array<int, kPatchSide>, kPatchSide>;

// clang-format off
constexpr Kernel kSmoothing = {{{ 3,  18,  31,  18,  3},
                                {18, 127, 220, 127, 18},
                                {31, 220, 380, 220, 31},
                                {18, 127, 220, 127, 18},
                                { 3,  18,  31,  18,  3}}};

/// Along x. Its transpose serves y.
constexpr Kernel kDerivative = {{{ -8,  -21, 0,  21,  8},
                                 {-55, -144, 0, 144, 55},
                                 {-95, -249, 0, 249, 95},
                                 {-55, -144, 0, 144, 55},
                                 { -8,  -21, 0,  21,  8}}};
// clang-format on

/// In 1/128 luma level.
struct Measurement {
    int value;
    // Per pixel of distance. A ramp of one level per pixel sums to 2042 and gives 127 after the
    // shift, close to the nominal 128.
    int slopeX;
    int slopeY;
};

// Reads a full 5 x 5 block from `topLeft` without any bounds check, so the caller must make sure
// that it exists.
Measurement measure(const std::uint8_t* topLeft, std::ptrdiff_t stride)
{
    // The smoothing weights add up to 2048, and 2048 / 16 = 128 units for each luma level. A flat
    // patch of 255 sums to 522240 and yields 32640, well within an int.
    constexpr int kShift = 4;
    Measurement sums{};
    for (int row = 0; row < kPatchSide; ++row) {
        for (int column = 0; column < kPatchSide; ++column) {
            const int sample = topLeft[row * stride + column];
            sums.value += kSmoothing[row][column] * sample;
            sums.slopeX += kDerivative[row][column] * sample;
            sums.slopeY += kDerivative[column][row] * sample;
        }
    }
    return {sums.value >> kShift, sums.slopeX >> kShift, sums.slopeY >> kShift};
}

// Also reads the column to the right and the row below, even when a share is zero. `pixel` must
// therefore lie before the last column and the last row.
float interpolate(const LevelImage& image, Pixel pixel, float shareX, float shareY)
{
    const std::uint8_t* upper = image.at(pixel);
    const std::uint8_t* lower = upper + image.stride;
    const auto part = [](std::uint8_t sample, float alongX, float alongY) {
        return static_cast<float>(sample) * alongX * alongY;
    };
    return part(upper[0], 1 - shareX, 1 - shareY) + part(upper[1], shareX, 1 - shareY) +
           part(lower[0], 1 - shareX, shareY) + part(lower[1], shareX, shareY);
}

/// The frame where `matrix` takes the neighbourhood of `point`. None unless all of that lies inside.
std::optional<Patch> warpedPatch(const LevelImage& frame, Pixel point, const Transform& matrix)
{
    // The last position whose right and lower neighbours still exist: in a frame 100 wide, 98 is
    // allowed and reads columns 98 and 99.
    const auto right = static_cast<float>(frame.size.width - 2);
    const auto bottom = static_cast<float>(frame.size.height - 2);
    Patch patch;
    std::size_t next = 0;
    for (int y = point.y - kReach; y <= point.y + kReach; ++y) {
        for (int x = point.x - kReach; x <= point.x + kReach; ++x) {
            // One row of the 3 x 3 matrix, stored row by row, applied to (x, y, 1). Dividing by
            // the third row's result gives the perspective.
            const auto row = [&](int first) { return matrix[first] * x + matrix[first + 1] * y + matrix[first + 2]; };
            const auto depth = static_cast<float>(row(6));
            const auto atX = static_cast<float>(row(0) / depth);
            const auto atY = static_cast<float>(row(3) / depth);
            const bool inside = atX >= 0 && atX <= right && atY >= 0 && atY <= bottom; // NaN is not
            // Must come before the casts to int: -0.3 would be cut to 0 and pass for a valid
            // column, and a depth of zero gives values that no int can hold.
            if (!inside)
                return std::nullopt;
            const Pixel pixel = {static_cast<int>(atX), static_cast<int>(atY)};
            // The shares lie between 0 and 1 here, so the result stays within the range of the
            // samples and a plain cast will do. It drops the fraction.
            patch[next++] = static_cast<std::uint8_t>(
                interpolate(frame, pixel, atX - static_cast<float>(pixel.x), atY - static_cast<float>(pixel.y)));
        }
    }
    return patch;
}

/// The same for a pure translation. Its whole part is cut toward zero, so a negative one extrapolates.
std::optional<Patch> shiftedPatch(const LevelImage& frame, Pixel point, Position shift)
{
    const Pixel whole = {saturate<std::int16_t>(shift.x), saturate<std::int16_t>(shift.y)};
    const Pixel first = {point.x + whole.x - kReach, point.y + whole.y - kReach};
    // Equality is refused too, because interpolation needs one more column and row. With a width
    // of 100, `first.x` may be 94 at most: the patch ends at 98 and reads 99.
    if (first.x < 0 || first.y < 0 || first.x + kPatchSide >= frame.size.width ||
        first.y + kPatchSide >= frame.size.height)
        return std::nullopt;

    // A shift of -3.25 has the whole part -3 and the share -0.25, which weights the two neighbours
    // 1.25 and -0.25.
    const auto shareX = static_cast<float>(shift.x - whole.x);
    const auto shareY = static_cast<float>(shift.y - whole.y);
    Patch patch;
    std::size_t next = 0;
    for (int y = first.y; y < first.y + kPatchSide; ++y) {
        // Extrapolated values can leave the range of a byte: samples 0 and 200 at a share of -0.25
        // give -50. Hence the saturation, which warpedPatch does not need.
        for (int x = first.x; x < first.x + kPatchSide; ++x)
            patch[next++] = saturate<std::uint8_t>(interpolate(frame, {x, y}, shareX, shareY));
    }
    return patch;
}

/// What the two frames show at one point.
struct Observation {
    float x;
    float y;
    float slopeX; ///< the mean of both frames
    float slopeY;
    float difference; ///< frame less anchor
};

// The unknowns are three small angles, with positions taken from the image centre. `focal.frame`
// is a divisor and must not be zero. With equal focal lengths `zoom` is 1 and its term on the
// right side vanishes.
Equation rotationEquation(const Observation& seen, FocalLengths focal, LevelSize size)
{
    const float x = seen.x - static_cast<float>(centreOf(size).x);
    const float y = seen.y - static_cast<float>(centreOf(size).y);
    const float perFocal = 1 / focal.frame;
    const float zoom = perFocal * focal.anchor;
    const float pitch = seen.difference * y * perFocal - (y * y * perFocal + focal.anchor) * seen.slopeY -
                        y * x * seen.slopeX * perFocal;
    const float yaw = (x * x * perFocal + focal.anchor) * seen.slopeX + y * x * seen.slopeY * perFocal -
                      seen.difference * x * perFocal;
    const float roll = (x * seen.slopeY - y * seen.slopeX) * zoom;
    return {{pitch, yaw, roll}, -(zoom - 1) * (x * seen.slopeX + y * seen.slopeY) - seen.difference};
}

// Each row asks which parameter change cancels the difference to first order: slope times
// displacement equals minus the difference. If the frame is 256 units brighter where slopeX is 128
// and slopeY is 0, a translation must change by -2 in x. The number of coefficients filled in must
// match parameterCount() for the kind, since add() copies just that many.
Equation equationOf(MotionKind kind, const Observation& seen, FocalLengths focal, LevelSize size)
{
    const auto [x, y, slopeX, slopeY, difference] = seen;
    switch (kind) {
    case QV_HDR_MOTION_AFFINE:
        return {{x * slopeX, y * slopeX, slopeX, x * slopeY, y * slopeY, slopeY}, -difference};
    case QV_HDR_MOTION_RIGID:
        // For a small angle a point moves by (-y, x) times the angle. The turn is about the pixel
        // origin, not the image centre as in rotationEquation().
        return {{slopeX, slopeY, x * slopeY - y * slopeX}, -difference};
    case QV_HDR_MOTION_TRANSLATION:
        return {{slopeX, slopeY}, -difference};
    case QV_HDR_MOTION_ROTATION:
        return rotationEquation(seen, focal, size);
    case QV_HDR_MOTION_HOMOGRAPHY:
        break;
    }
    // Multiplied through by the homography's denominator. The unknowns are its elements, not their changes.
    const float target = x * slopeX + y * slopeY - difference;
    // The ninth element is fixed at 1, and its share of the denominator is what leaves `target` on
    // the right side.
    return {{x * slopeX, y * slopeX, slopeX, x * slopeY, y * slopeY, slopeY, -x * target, -y * target}, target};
}

} // namespace

// A translation needs just the third column of the matrix, which spares it the division for every
// sample.
std::optional<Patch> patchOf(const LevelImage& frame, Pixel point, const MotionModel& model)
{
    const Transform& matrix = model.matrix();
    return model.kind() == QV_HDR_MOTION_TRANSLATION ? shiftedPatch(frame, point, {matrix[2], matrix[5]})
                                                     : warpedPatch(frame, point, matrix);
}

// Points must lie at least two pixels inside the anchor's borders: the frame's patch is checked,
// the anchor's is not.
LinearSystem linearise(const LevelImage& anchor, const LevelImage& frame, std::span<const Pixel> points,
                       const MotionModel& model, FocalLengths focal)
{
    LinearSystem system = {.width = parameterCount(model.kind())};
    // Relies on `width` being set already, as the space for the coefficients is a multiple of it.
    system.reserve(points.size());
    for (const Pixel point : points) {
        const std::optional<Patch> patch = patchOf(frame, point, model);
        if (!patch)
            continue;
        const Measurement inAnchor = measure(anchor.at({point.x - kReach, point.y - kReach}), anchor.stride);
        const Measurement inFrame = measure(patch->data(), kPatchSide);
        const Observation seen = {.x = static_cast<float>(point.x),
                                  .y = static_cast<float>(point.y),
                                  .slopeX = static_cast<float>(inAnchor.slopeX + inFrame.slopeX) / 2,
                                  .slopeY = static_cast<float>(inAnchor.slopeY + inFrame.slopeY) / 2,
                                  .difference = static_cast<float>(inFrame.value - inAnchor.value)};
        system.add(equationOf(model.kind(), seen, focal, frame.size));
    }
    return system;
}

} // namespace qv::hdr

// The model of the picture's motion: six axes, each with its own pattern of displacement over the frame.
// Positions count from the centre of the frame. They and all motions are in units of half the frame's diagonal.
#pragma once

#include <qv/dvs.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numeric>

namespace qv::dvs {

enum Axis : std::size_t { kShiftX, kShiftY, kZoom, kRotation, kPan, kTilt };
inline constexpr std::size_t kAxes = QV_DVS2_AXES;

using PerAxis = std::array<float, kAxes>;

/// Keeps a divisor away from zero.
inline constexpr float kTiny = std::numeric_limits<float>::epsilon();

struct Point {
    float x = 0;
    float y = 0;
};

/// How far a unit of motion on each axis moves the point to the right.
inline PerAxis horizontalResponse(Point at)
{
    return {1, 0, at.x, -at.y, at.x * at.x, at.x * at.y};
}

/// How far a unit of motion on each axis moves the point down.
inline PerAxis verticalResponse(Point at)
{
    return {0, 1, at.y, at.x, at.x * at.y, at.y * at.y};
}

inline float dot(const PerAxis& motion, const PerAxis& response)
{
    return std::inner_product(motion.begin(), motion.end(), response.begin(), 0.0f);
}

inline Point displacementAt(Point at, const PerAxis& motion)
{
    return {dot(motion, horizontalResponse(at)), dot(motion, verticalResponse(at))};
}

inline float halfDiagonal(qv_dvs2_size_bq size)
{
    const double width = size.width_bq;
    const double height = size.height_bq;
    return static_cast<float>(std::sqrt(width * width + height * height) / 2);
}

/// Whether a setup asks for motion to be measured.
inline bool stabilises(const qv_dvs2_setup& setup)
{
    return setup.num_axis == 2 || setup.num_axis == 4 || setup.num_axis == 6;
}

} // namespace qv::dvs

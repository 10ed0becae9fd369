// Plane vectors and soft shapes for painting training pictures.
#pragma once

#include "sim/support/picture.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace qv::face::train {

constexpr float kDegree = std::numbers::pi_v<float> / 180;

struct Vec {
    float x = 0;
    float y = 0;

    Vec operator+(Vec other) const { return {x + other.x, y + other.y}; }
    Vec operator-(Vec other) const { return {x - other.x, y - other.y}; }
    Vec operator*(float factor) const { return {x * factor, y * factor}; }
    Vec operator*(Vec factors) const { return {x * factors.x, y * factors.y}; }
    Vec operator/(Vec divisors) const { return {x / divisors.x, y / divisors.y}; }
    float squaredLength() const { return x * x + y * y; }
    float length() const { return std::sqrt(squaredLength()); }
};

inline Vec midpoint(Vec a, Vec b)
{
    return (a + b) * 0.5f;
}

/// A turn, scale and shift: `from` goes to `to`, and a unit step to the right becomes `unitX`.
struct Placement {
    Vec from;
    Vec to;
    Vec unitX{1, 0};

    /// `roll` is in degrees, counter-clockwise on screen.
    static Placement of(Vec from, Vec to, float scale, float roll)
    {
        return {from, to, Vec{std::cos(roll * kDegree), -std::sin(roll * kDegree)} * scale};
    }

    Vec operator()(Vec point) const
    {
        const Vec offset = point - from;
        return to + unitX * offset.x + Vec{-unitX.y, unitX.x} * offset.y;
    }

    Placement inverse() const { return {to, from, Vec{unitX.x, -unitX.y} * (1 / unitX.squaredLength())}; }
};

inline float mix(float a, float b, float share)
{
    return a + (b - a) * share;
}

/// Rises from 0 to 1 over `width`, centred on a `value` of 0.
inline float ramp(float value, float width)
{
    return std::clamp(value / width + 0.5f, 0.0f, 1.0f);
}

/// A smooth hill: 1 at the centre, 0 from the ellipse with these radii outwards.
inline float hill(Vec point, Vec centre, Vec radii)
{
    const float rest = std::max(0.0f, 1 - ((point - centre) / radii).squaredLength());
    return rest * rest;
}

/// Bilinear, 0 to 1. The border pixels continue outwards.
inline float sample(const sim::Picture& grey, Vec at)
{
    const float x = std::clamp(at.x, 0.0f, static_cast<float>(grey.width) - 1.001f);
    const float y = std::clamp(at.y, 0.0f, static_cast<float>(grey.height) - 1.001f);
    const int left = static_cast<int>(x);
    const int top = static_cast<int>(y);
    const std::uint8_t* upper = &grey.pixels[top * grey.width + left];
    const std::uint8_t* lower = upper + grey.width;
    const float across = x - static_cast<float>(left);
    return mix(mix(upper[0], upper[1], across), mix(lower[0], lower[1], across), y - static_cast<float>(top)) *
           (1.0f / 255);
}

/// The same place in a picture that is mirrored once at each border.
inline Vec reflectedInto(const sim::Picture& picture, Vec at)
{
    const auto reflect = [](float value, int count) {
        const auto last = static_cast<float>(count - 1);
        return std::min(last, std::abs(last - std::abs(last - std::abs(value))));
    };
    return {reflect(at.x, picture.width), reflect(at.y, picture.height)};
}

} // namespace qv::face::train

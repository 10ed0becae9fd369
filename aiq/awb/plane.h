// White balance works in the sensor's (R/G, B/G) plane. A light is the point that a grey surface shows under it.
#pragma once

#include "common/chromaticity.h"
#include "common/maths.h"
#include "tuning/characterisation.h"

#include <algorithm>
#include <cmath>
#include <span>
#include <vector>

namespace qv::aiq::awb {

using chroma::Point;

/// Asks for no correction.
inline constexpr Point kUnity{1, 1};

inline Point pointOf(tuning::ColourRatios ratios)
{
    return {ratios.red(), ratios.blue()};
}

constexpr Point weightedSum(const Point& p, float pWeight, const Point& q, float qWeight)
{
    return {p.x * pWeight + q.x * qWeight, p.y * pWeight + q.y * qWeight};
}

/// `p` at a share of 1 and `q` at 0. Above 1 it lies beyond `p`.
constexpr Point mix(const Point& p, float share, const Point& q)
{
    return weightedSum(p, share, q, 1 - share);
}

constexpr Point midpoint(const Point& p, const Point& q)
{
    return mix(p, 0.5F, q);
}

inline float distanceBetween(const Point& p, const Point& q)
{
    return std::sqrt(chroma::distanceSquared(p, q));
}

/// Whether a cell of 8-bit levels could show this colour. False for a point that is not finite.
constexpr bool isPossibleColor(const Point& p)
{
    return p.x > 0 && p.x < 256 && p.y > 0 && p.y < 256;
}

class WeightedMean {
public:
    void add(const Point& p, float weight)
    {
        sum_ = weightedSum(sum_, 1, p, weight);
        weight_ += weight;
    }

    float weight() const { return weight_; }

    /// Only for a weight above 0.
    Point mean() const { return {sum_.x / weight_, sum_.y / weight_}; }

private:
    Point sum_;
    float weight_ = 0;
};

/// A colour with its own green.
struct Color {
    float red = 0;
    float green = 0;
    float blue = 0;

    Point ratios() const { return {red / green, blue / green}; }

    Color atLeast(float floor) const { return {std::max(red, floor), std::max(green, floor), std::max(blue, floor)}; }
};

/// The colour with these ratios and a green of 1, through a colour matrix.
constexpr Color transform(const Matrix3& matrix, const Point& p)
{
    const auto row = [&](std::size_t first) {
        return matrix[first] * p.x + matrix[first + 1] + matrix[first + 2] * p.y;
    };
    return {row(0), row(3), row(6)};
}

/// What white balance for `white` makes of a colour.
constexpr Point balanced(const Point& color, const Point& white)
{
    return {color.x / white.x, color.y / white.y};
}

/// Allocates.
inline chroma::Polygon hullOf(std::span<const tuning::ColourRatios> colors)
{
    std::vector<Point> points;
    points.reserve(colors.size());
    for (const tuning::ColourRatios color : colors)
        points.push_back(pointOf(color));
    return chroma::convexHull(points, chroma::HullMode::Full, chroma::Edges::With);
}

} // namespace qv::aiq::awb

/*
 * Builds convex outlines in the plane and moves points onto them. HullBuilder copies the input,
 * finds its four extreme points and sorts the rest chord by chord. Polygon then stores the
 * resulting vertices, with a Segment for each edge on request, and clamp() walks those edges to
 * bring an outside point back. The code relies throughout on the clockwise order, in which a
 * positive cross() or distance means outside.
 */
#include "common/chromaticity.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace qv::chroma {
namespace {

// The ends may come in either order. The tolerance keeps a foot that rounding has pushed just past
// an end, and lets the constant coordinate of a vertical or horizontal segment match.
bool between(float value, float oneEnd, float otherEnd)
{
    return value >= std::min(oneEnd, otherEnd) - kTolerance && value <= std::max(oneEnd, otherEnd) + kTolerance;
}

/// Leftmost, topmost, rightmost and bottommost: clockwise. The first wins a tie.
std::array<Point, 4> extremesOf(std::span<const Point> points)
{
    // `points` must not be empty; build() turns away fewer than three.
    Point left = points.front(), top = left, right = left, bottom = left;
    for (const Point& p : points) {
        if (p.x < left.x)
            left = p;
        if (p.x > right.x)
            right = p;
        if (p.y < bottom.y)
            bottom = p;
        if (p.y > top.y)
            top = p;
    }
    return {left, top, right, bottom};
}

Point farthestLeftOf(std::span<const Point> points, const Point& from, const Point& to)
{
    // The chord is fixed, so the largest cross product is also the largest distance from it. An
    // empty span has no maximum, so callers check first.
    return std::ranges::max(points, {}, [&](const Point& p) { return cross(from, to, p); });
}

} // namespace

Segment::Segment(const Point& start, const Point& end) : start_(start), end_(end)
{
    const float length = std::sqrt(distanceSquared(start, end));
    // Also true for a NaN length. The normal, offset and length then stay 0, which is what makes
    // valid() false and each distance 0.
    if (!(length > 0))
        return;
    length_ = length;
    // The unit normal points left. From (1, 0) to (1, 2) it is (-1, 0) with offset 1, so (0, 0)
    // gets distance +1.
    normalX_ = (start.y - end.y) / length;
    normalY_ = (end.x - start.x) / length;
    offset_ = ((start.x - end.x) * start.y + (end.y - start.y) * start.x) / length;
}

Projection Segment::project(const Point& p) const
{
    const float away = distance(p);
    const Point foot{p.x - away * normalX_, p.y - away * normalY_};
    return {foot, away, valid() && between(foot.x, start_.x, end_.x) && between(foot.y, start_.y, end_.y)};
}

std::optional<Point> Segment::intersection(const Segment& other) const
{
    // Solves the two line equations, normal · p + offset = 0, for y and then x. Parallel lines, or
    // a normalX_ of 0, divide by zero; the check for finite values below turns that into nothing.
    const float y =
        (other.normalX_ * offset_ - other.offset_ * normalX_) / (other.normalY_ * normalX_ - other.normalX_ * normalY_);
    const float x = -(y * normalY_ + offset_) / normalX_;
    if (!std::isfinite(x) || !std::isfinite(y))
        return std::nullopt;
    return Point{x, y};
}

std::optional<float> sineBetween(const Segment& first, const Segment& second)
{
    const float lengths = first.length() * second.length();
    if (!(lengths > 0))
        return std::nullopt;
    return ((first.end().x - first.start().x) * (second.end().y - second.start().y) -
            (first.end().y - first.start().y) * (second.end().x - second.start().x)) /
           lengths;
}

float area(std::span<const Point> vertices)
{
    // The shoelace sum with its sign turned for clockwise outlines: (0, 0), (0, 1), (1, 0) gives
    // 1, so an area of 0.5.
    float twice = 0;
    for (std::size_t i = 0; i < vertices.size(); ++i) {
        const Point& next = vertices[(i + 1) % vertices.size()];
        twice += next.x * vertices[i].y - vertices[i].x * next.y;
    }
    return twice / 2;
}

void Polygon::reserve(std::size_t vertexCount, Edges edges)
{
    vertices_.reserve(vertexCount);
    if (edges == Edges::With)
        edges_.reserve(vertexCount);
}

void Polygon::assign(std::span<const Point> vertices, Edges edges)
{
    // Clearing keeps the reserved capacity. `vertices` must not view this polygon's own vertices,
    // which are gone from here on.
    vertices_.clear();
    edges_.clear();
    for (std::size_t i = 0; i < vertices.size(); ++i) {
        if (edges == Edges::With) {
            const Segment edge(vertices[i], vertices[(i + 1) % vertices.size()]);
            // Skips the vertex together with its edge, so that edge i still starts at vertex i.
            // The outline stays closed, because the next vertex is in the same place.
            if (!edge.valid())
                continue;
            edges_.push_back(edge);
        }
        vertices_.push_back(vertices[i]);
    }
    if (vertices_.size() < 3) {
        vertices_.clear();
        edges_.clear();
    }
}

Clamped Polygon::clamp(const Point& p) const
{
    // The nearest point of a convex outline lies on an edge that faces p. The nearest vertex need not touch that edge.
    Clamped nearest{p};
    for (const Segment& edge : edges_) {
        if (!edge.hasOnLeft(p))
            continue;
        const Projection onLine = edge.project(p);
        // On a convex outline the foot on an edge that faces p is already the nearest point, so no
        // other edge needs a look.
        if (onLine.inside)
            return {onLine.foot, onLine.distance, false};
        for (const Point& vertex : {edge.start(), edge.end()}) {
            const float distance = std::sqrt(distanceSquared(vertex, p));
            // `nearest` starts as p itself at distance 0, which no vertex could beat; the test of
            // `inside` lets the first one in.
            if (nearest.inside || distance < nearest.distance)
                nearest = {vertex, distance, false};
        }
    }
    return nearest;
}

HullBuilder::HullBuilder(std::size_t maxPoints)
{
    candidates_.reserve(maxPoints);
    scratch_.reserve(maxPoints);
    hull_.reserve(maxPoints + 4); // each of the four chords adds its end
}

std::span<const Point> HullBuilder::build(std::span<const Point> points, HullMode mode)
{
    hull_.clear();
    if (points.size() < 3)
        return hull_;
    candidates_.assign(points.begin(), points.end());
    // Shrinks with each chord: points left of it are used up, points on it are dropped, and only
    // those on its right can lie beyond a later chord.
    std::span<Point> remaining = candidates_;

    const std::array<Point, 4> extremes = extremesOf(points);
    for (std::size_t i = 0; i < extremes.size(); ++i) {
        const Point& from = extremes[i];
        const Point& to = extremes[(i + 1) % extremes.size()];
        // One point can be extreme in two directions, as a corner is. Skipping the empty chord
        // keeps it from entering the hull twice.
        if (samePlace(from, to))
            continue;
        if (mode != HullMode::Extremes) {
            const Sides sides = split(remaining, from, to);
            remaining = sides.right;
            if (mode == HullMode::Full)
                traceBeyond(sides.left, from, to);
            else if (!sides.left.empty())
                hull_.push_back(farthestLeftOf(sides.left, from, to));
        }
        hull_.push_back(to);
    }
    return hull_;
}

/// Sorts the points to the two sides of a chord, in place and keeping their order. Those on it are dropped.
HullBuilder::Sides HullBuilder::split(std::span<Point> points, const Point& from, const Point& to)
{
    // Left points are written over slots already read, and right points wait in scratch_ until the
    // loop ends. Sides of +, -, 0, + give two left points, then one right point; the fourth slot
    // is left over.
    std::size_t leftCount = 0;
    scratch_.clear();
    for (const Point p : points) {
        const float side = cross(from, to, p);
        if (side > 0)
            points[leftCount++] = p;
        else if (side < 0)
            scratch_.push_back(p);
    }
    const std::span<Point> right = points.subspan(leftCount, scratch_.size());
    std::ranges::copy(scratch_, right.begin());
    return {points.first(leftCount), right};
}

/// Adds the hull's vertices between the ends of a chord, given the points that lie outside it.
void HullBuilder::traceBeyond(std::span<Point> outside, Point from, Point to)
{
    if (outside.empty())
        return;
    // Points within the triangle from, apex, to cannot be vertices and fall away in the two
    // splits. The apex lies on both new chords and is dropped too, so each level has fewer points.
    const Point apex = farthestLeftOf(outside, from, to);
    const Sides sides = split(outside, from, apex);
    traceBeyond(sides.left, from, apex);
    // Between the two recursive calls, so that the vertices come out clockwise.
    hull_.push_back(apex);
    traceBeyond(split(sides.right, apex, to).left, apex, to);
}

Polygon convexHull(std::span<const Point> points, HullMode mode, Edges edges)
{
    // The polygon copies the vertices before the temporary builder, whose memory they lie in, is
    // destroyed.
    return {HullBuilder(points.size()).build(points, mode), edges};
}

} // namespace qv::chroma

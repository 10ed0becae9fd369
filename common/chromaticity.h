// Geometry of the (R/G, B/G) plane: segments, convex polygons and their hull.
// The y axis points up. Polygons run clockwise, so the left of an edge is outside.
#pragma once

#include <optional>
#include <span>
#include <vector>

namespace qv::chroma {

/// What rounding may leave of a zero in the plane's arithmetic.
inline constexpr float kTolerance = 1e-6f;

struct Point {
    float x = 0;   ///< R/G
    float y = 0;   ///< B/G
    float tag = 0; ///< travels with the point and takes no part in the geometry
};

constexpr float distanceSquared(const Point& p, const Point& q)
{
    return (p.x - q.x) * (p.x - q.x) + (p.y - q.y) * (p.y - q.y);
}

constexpr bool samePlace(const Point& p, const Point& q)
{
    return p.x == q.x && p.y == q.y;
}

/// Twice the signed area of the triangle: positive when `p` lies left of from -> to.
constexpr float cross(const Point& from, const Point& to, const Point& p)
{
    return (to.x - from.x) * (p.y - from.y) - (to.y - from.y) * (p.x - from.x);
}

struct Projection {
    Point foot;          ///< on the segment's line
    float distance = 0;  ///< from the line; positive on its left
    bool inside = false; ///< the foot lies on the segment itself
};

class Segment {
public:
    Segment() = default;

    /// Ends that coincide give a segment that is not valid(): every point is at distance 0 from it, and none inside.
    Segment(const Point& start, const Point& end);

    const Point& start() const { return start_; }
    const Point& end() const { return end_; }
    float length() const { return length_; }
    bool valid() const { return length_ > 0; }

    /// From the segment's line; positive on its left.
    float distance(const Point& p) const { return normalX_ * p.x + normalY_ * p.y + offset_; }

    /// Strictly left, by more than rounding explains. Inline: band lookups ask it several times for each cell.
    bool hasOnLeft(const Point& p) const { return cross(start_, end_, p) > kTolerance; }

    Projection project(const Point& p) const;

    /// Where the two lines cross. Nothing when they are parallel, or when this one is horizontal.
    std::optional<Point> intersection(const Segment& other) const;

private:
    Point start_;
    Point end_;
    float normalX_ = 0;
    float normalY_ = 0;
    float offset_ = 0;
    float length_ = 0;
};

/// Of the angle from `first` to `second`, anticlockwise. Nothing when either is not valid.
std::optional<float> sineBetween(const Segment& first, const Segment& second);

/// Of the closed outline through `vertices`; positive when it runs clockwise.
float area(std::span<const Point> vertices);

/// Whether a polygon keeps a segment for each edge, which clamp() needs.
enum class Edges { Without, With };

struct Clamped {
    Point point;
    float distance = 0; ///< that the point was moved
    bool inside = true; ///< it was inside or on the polygon, and has not moved
};

class Polygon {
public:
    Polygon() = default;
    Polygon(std::span<const Point> vertices, Edges edges) { assign(vertices, edges); }

    /// After this, assign() allocates nothing for up to `vertexCount` vertices.
    void reserve(std::size_t vertexCount, Edges edges);

    /// With edges, a vertex that repeats the next drops out. Fewer than three vertices leave the polygon empty.
    void assign(std::span<const Point> vertices, Edges edges);

    bool valid() const { return !vertices_.empty(); }

    /// The first is not repeated at the end.
    std::span<const Point> vertices() const { return vertices_; }

    /// Edge i runs from vertex i to the next.
    std::span<const Segment> edges() const { return edges_; }

    float area() const { return chroma::area(vertices_); }

    /// The nearest point of a convex polygon. A polygon without edges moves nothing.
    Clamped clamp(const Point& p) const;

private:
    std::vector<Point> vertices_;
    std::vector<Segment> edges_;
};

enum class HullMode {
    Full = 0,     ///< the exact hull, by QuickHull
    OneLevel = 1, ///< the four extremes and the farthest point beyond each chord between them: at most 8 vertices
    Extremes = 2, ///< the four extremes alone
};

/// Holds the work memory of the convex hull.
class HullBuilder {
public:
    /// build() allocates nothing for up to `maxPoints` points.
    explicit HullBuilder(std::size_t maxPoints = 0);

    /// The hull's vertices, clockwise and ending with the leftmost; valid until the next call. May be fewer than three.
    std::span<const Point> build(std::span<const Point> points, HullMode mode);

private:
    struct Sides {
        std::span<Point> left;
        std::span<Point> right;
    };

    Sides split(std::span<Point> points, const Point& from, const Point& to);
    void traceBeyond(std::span<Point> outside, Point from, Point to);

    std::vector<Point> candidates_;
    std::vector<Point> scratch_;
    std::vector<Point> hull_;
};

/// For use at creation: allocates.
Polygon convexHull(std::span<const Point> points, HullMode mode, Edges edges);

} // namespace qv::chroma

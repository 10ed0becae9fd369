/*
 * Compares the hull builder and the polygon's nearest-point search with slow, simple versions on
 * random clouds, then pins coarse hulls and degenerate shapes by hand. Each point carries its own
 * number as its tag, so hulls are compared by which points they hold and in which order, not by
 * coordinates. Both hulls have to run clockwise and end with the leftmost point for the tag lists
 * to match.
 */
#include "common/chromaticity.h"
#include "sim/support/random.h"
#include "tests/support/allocations.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace qv::chroma {
namespace {

std::vector<float> tagsOf(std::span<const Point> points)
{
    std::vector<float> tags;
    for (const Point& p : points)
        tags.push_back(p.tag);
    return tags;
}

// The random height gives flat clouds as well as square ones. The tags must be unique, since
// wrap() tells points apart by them.
std::vector<Point> randomCloud(sim::Random& random, int count)
{
    const double height = random.uniform(0.1, 1);
    std::vector<Point> points;
    for (int i = 0; i < count; ++i)
        points.push_back({float(random.uniform(0.2, 1.2)), float(random.uniform(0.2, 0.2 + height)), float(i)});
    return points;
}

/// Gift wrapping: clockwise from the leftmost point, to the one point that has no other on its left.
std::vector<Point> wrap(const std::vector<Point>& points)
{
    const Point leftmost = std::ranges::min(points, {}, &Point::x);
    std::vector<Point> hull;
    // An empty hull lets the first pass through, although it starts at the leftmost point. The
    // loop ends once that point has been appended, so it comes last.
    for (Point from = leftmost; hull.empty() || from.tag != leftmost.tag; from = hull.back()) {
        hull.push_back(*std::ranges::find_if(points, [&](const Point& to) {
            // The comparison is strict, so the candidate itself, whose cross product is 0, does
            // not rule itself out. The result of find_if is dereferenced unchecked: the cloud
            // needs at least two distinct points.
            return to.tag != from.tag && std::ranges::none_of(points, [&](const Point& p) {
                       return (double{to.x} - from.x) * (double{p.y} - from.y) >
                              (double{to.y} - from.y) * (double{p.x} - from.x);
                   });
        }));
    }
    return hull;
}

double distanceToEdge(const Point& p, const Point& from, const Point& to)
{
    const double dx = to.x - from.x;
    const double dy = to.y - from.y;
    // Clamping keeps the nearest point between the two ends. The ends must differ, or this divides
    // by zero.
    const double t = std::clamp(((p.x - from.x) * dx + (p.y - from.y) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
    return std::hypot(from.x + t * dx - p.x, from.y + t * dy - p.y);
}

TEST(Chromaticity, HullAndNearestPointAgreeWithBruteForce)
{
    sim::Random random(2);
    // Builder and polygon are sized for the largest cloud, 40 points, so that no round needs
    // memory.
    HullBuilder builder(40);
    Polygon polygon;
    polygon.reserve(40, Edges::With);
    for (int round = 0; round < 100; ++round) {
        const std::vector<Point> cloud = randomCloud(random, random.integer(3, 40));
        const std::vector<Point> hull = wrap(cloud);
        ASSERT_EQ(test::allocationsDuring([&] { polygon.assign(builder.build(cloud, HullMode::Full), Edges::With); }),
                  0u);
        ASSERT_EQ(tagsOf(polygon.vertices()), tagsOf(hull));

        for (int probe = 0; probe < 20; ++probe) {
            const Point p{float(random.uniform(0, 1.5)), float(random.uniform(0, 1.5))};
            double nearest = 1e9;
            bool inside = true;
            for (std::size_t i = 0; i < hull.size(); ++i) {
                const Point& next = hull[(i + 1) % hull.size()];
                nearest = std::min(nearest, distanceToEdge(p, hull[i], next));
                // On a clockwise hull the inside lies to the right of each edge; a point on an
                // edge counts as inside.
                inside = inside && cross(hull[i], next, p) <= 0;
            }
            const Clamped clamped = polygon.clamp(p);
            ASSERT_EQ(clamped.inside, inside);
            ASSERT_NEAR(clamped.distance, inside ? 0 : nearest, 1e-5);
            ASSERT_NEAR(std::sqrt(distanceSquared(clamped.point, p)), clamped.distance, 1e-5);
            // A clamped point may land just outside through float rounding, hence a tolerance and
            // not a test of inside.
            ASSERT_LT(polygon.clamp(clamped.point).distance, 1e-5);
        }
    }
}

TEST(Chromaticity, CoarseHullsAndDegenerateShapes)
{
    const std::vector<Point> cloud{{0, 0, 1}, {-5, 0, 2}, {-4, 2.5f, 3}, {-3, 4, 4}, {0, 5, 5}, {5, 0, 6}, {0, -5, 7}};
    HullBuilder builder;
    // Point 1 is inside. The extremes in x and y are 5, 6, 7 and 2; one level adds the point
    // farthest beyond an edge, which is 4 and not 3; the full hull has both.
    EXPECT_EQ(tagsOf(builder.build(cloud, HullMode::Full)), (std::vector<float>{3, 4, 5, 6, 7, 2}));
    EXPECT_EQ(tagsOf(builder.build(cloud, HullMode::OneLevel)), (std::vector<float>{4, 5, 6, 7, 2}));
    EXPECT_EQ(tagsOf(builder.build(cloud, HullMode::Extremes)), (std::vector<float>{5, 6, 7, 2}));
    // A diamond with diagonals of 10 and 10: 10 * 10 / 2 = 50.
    EXPECT_EQ(convexHull(cloud, HullMode::Extremes, Edges::Without).area(), 50);

    const Point a{0, 0}, b{0, 1}, c{1, 0};
    // The repeated point must not become an edge of length zero, so four vertices give three
    // edges.
    EXPECT_EQ(Polygon(std::vector{a, a, b, c}, Edges::With).edges().size(), 3u);
    EXPECT_FALSE(convexHull(std::vector{a, b, Point{0, 2}}, HullMode::Full, Edges::With).valid());
    EXPECT_FALSE(convexHull(std::vector{a, a, a}, HullMode::Full, Edges::Without).valid());
    EXPECT_FALSE(Segment(a, a).project(a).inside);

    const Segment upright(a, b), falling(b, c), level(a, c);
    // The point projects exactly onto the segment's end, (0, 1), which still counts as inside.
    EXPECT_TRUE(upright.project({-2, 1}).inside);
    EXPECT_EQ(upright.distance({-2, 1}), 2);
    EXPECT_EQ(sineBetween(level, upright), 1);
    // Both segments end at c, yet the result depends on which one is asked: falling reports the
    // meeting point, level does not.
    EXPECT_LT(distanceSquared(falling.intersection(level).value(), c), 1e-12);
    EXPECT_FALSE(level.intersection(falling));
    EXPECT_FALSE(upright.intersection(Segment(c, {1, 1})));
}

} // namespace
} // namespace qv::chroma

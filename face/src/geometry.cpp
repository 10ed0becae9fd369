#include "face/src/geometry.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <limits>
#include <numbers>

namespace qv::face {
namespace {

/// By its power series, so that the tables are constants and the same in every build.
constexpr double cosine(int degrees)
{
    const double radians = degrees * std::numbers::pi / 180;
    double sum = 0;
    double term = 1;
    for (int power = 0; power < 30; power += 2) {
        sum += term;
        term *= -radians * radians / ((power + 1) * (power + 2));
    }
    return sum;
}

using QuadrantTable = std::array<int, 91>;

template <typename Entry>
constexpr QuadrantTable tabulate(Entry entry)
{
    QuadrantTable table{};
    for (int degrees = 0; degrees <= 90; ++degrees)
        table[degrees] = entry(degrees);
    return table;
}

// The small addition keeps cos 60 from being rounded down below one half.
constexpr auto kCosQ16 = tabulate([](int degrees) { return static_cast<int>(cosine(degrees) * 65536 + 1e-6); });
constexpr auto kCosQ10 = tabulate([](int degrees) { return static_cast<int>(cosine(degrees) * 1024 + 0.5); });
constexpr auto kTanQ10 = tabulate([](int degrees) {
    return degrees == 90 ? std::numeric_limits<int>::max()
                         : static_cast<int>(cosine(90 - degrees) / cosine(degrees) * 1024 + 0.5);
});

int cosFrom(const QuadrantTable& table, int degrees)
{
    const int angle = std::abs(normalisedAngle(degrees));
    return angle <= 90 ? table[angle] : -table[180 - angle];
}

int inStepsOfFive(int degrees)
{
    return normalisedAngle(degrees) / 5 * 5;
}

int scaled(int value, int from, int to)
{
    return static_cast<int>(std::int64_t{value} * to / from);
}

} // namespace

Box Box::square(Point centre, int side)
{
    return Box{0, 0, side, side}.moved(centre - Point{side / 2, side / 2});
}

Box intersection(const Box& a, const Box& b)
{
    const Box shared{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                     std::min(a.bottom, b.bottom)};
    return shared.empty() ? Box{} : shared;
}

Box enclosing(const Box& a, const Box& b)
{
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}

bool overlapExceeds(const Box& a, const Box& b, int parts)
{
    return parts * intersection(a, b).area() > std::min(a.area(), b.area());
}

Point clampedTo(Point point, Size image)
{
    return {std::clamp(point.x, 0, image.width - 1), std::clamp(point.y, 0, image.height - 1)};
}

Box clampedTo(const Box& box, Size image)
{
    const Point first = clampedTo(Point{box.left, box.top}, image);
    const Point last = clampedTo(Point{box.right, box.bottom}, image);
    return {first.x, first.y, last.x, last.y};
}

Box rescaled(const Box& box, Size from, Size to)
{
    return {scaled(box.left, from.width, to.width), scaled(box.top, from.height, to.height),
            scaled(box.right, from.width, to.width), scaled(box.bottom, from.height, to.height)};
}

int rescaledRoll(int roll, Size from, Size to)
{
    const int y = scaled(sinQ16(roll - 90) >> 6, from.height, to.height);
    const int x = scaled(cosQ16(roll - 90) >> 6, from.width, to.width);
    const int angle = atan2Degrees(y, x) + 90;
    return angle > 180 ? angle - 360 : angle;
}

int normalisedAngle(int degrees)
{
    return (degrees % 360 + 540) % 360 - 180;
}

int quarterTurnsOf(int degrees)
{
    return (degrees % 360 + 360 + 45) / 90 % 4;
}

int degreesOf(int quarterTurns)
{
    return quarterTurns == 3 ? -90 : 90 * quarterTurns;
}

int cosQ16(int degrees)
{
    return cosFrom(kCosQ16, degrees);
}

int sinQ16(int degrees)
{
    return cosFrom(kCosQ16, normalisedAngle(degrees) - 90);
}

int cosQ10(int degrees)
{
    return cosFrom(kCosQ10, inStepsOfFive(degrees));
}

int sinQ10(int degrees)
{
    return cosFrom(kCosQ10, inStepsOfFive(degrees) - 90);
}

int atan2Degrees(int y, int x)
{
    constexpr int kSteepestSlope = 58;
    const std::int64_t rise = std::abs(std::int64_t{y});
    const std::int64_t run = std::abs(std::int64_t{x});
    if (run == 0 || rise > kSteepestSlope * run)
        return y < 0 ? -90 : 90;

    const std::int64_t slope = rise * 1024 / run;
    int angle = 0;
    for (int low = 0, high = 90; low <= high;) {
        angle = (low + high) / 2;
        if (slope == kTanQ10[angle])
            break;
        if (slope < kTanQ10[angle])
            high = angle - 1;
        else
            low = angle + 1;
    }
    if (x < 0)
        angle = 180 - angle;
    return y < 0 ? -angle : angle;
}

Point turned(Point point, Point centre, int degrees)
{
    const std::int64_t cos = cosQ16(degrees);
    const std::int64_t sin = sinQ16(degrees);
    const int right = point.x - centre.x;
    const int up = centre.y - point.y;
    return {centre.x + static_cast<int>((cos * right - sin * up) >> 16),
            centre.y - static_cast<int>((cos * up + sin * right) >> 16)};
}

Box turnedSquare(const Box& box, Point centre, int degrees)
{
    return Box::square(turned(box.centre(), centre, degrees), box.width());
}

Similarity::Similarity(Point from1, Point from2, Point to1, Point to2) : from_(from1), to_(to1)
{
    // The quotient of the two segments as complex numbers.
    const Fine from{from2.x - from1.x, from2.y - from1.y};
    const Fine to{to2.x - to1.x, to2.y - to1.y};
    const std::int64_t squaredLength = from.x * from.x + from.y * from.y;
    unitX_ = {(to.x * from.x + to.y * from.y) * 65536 / squaredLength,
              (to.y * from.x - to.x * from.y) * 65536 / squaredLength};
}

Similarity::Fine Similarity::fine(Point point) const
{
    const Point offset = point - from_;
    return {std::int64_t{to_.x} * 65536 + unitX_.x * offset.x - unitX_.y * offset.y,
            std::int64_t{to_.y} * 65536 + unitX_.y * offset.x + unitX_.x * offset.y};
}

Point Similarity::operator()(Point point) const
{
    const Fine mapped = fine(point);
    return {static_cast<int>((mapped.x + 32768) >> 16), static_cast<int>((mapped.y + 32768) >> 16)};
}

Similarity Similarity::withOrigin(Point origin) const
{
    Similarity moved = *this;
    moved.from_ = from_ - origin;
    return moved;
}

} // namespace qv::face

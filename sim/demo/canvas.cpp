/*
 * Paints shapes, shadows and faces into a scene's map. A shape is a bounding box with a signed
 * distance, negative inside; cover() walks the box, turns distance into a share of coverage and
 * passes it to a callback, which is where fill() and shadow() differ. Callers use canvas units,
 * and scale_ turns them into map points. figure() takes another way: it draws into two pictures
 * and gets the coverage from their difference.
 */
#include "sim/demo/canvas.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace sim::demo {
namespace {

float length(float x, float y)
{
    return std::sqrt(x * x + y * y);
}

float latticeValue(std::uint32_t column, std::uint32_t row)
{
    // Unsigned arithmetic wraps, so a lattice point has the same value on every run and nothing
    // needs storing.
    std::uint32_t hash = column * 0x9E3779B1 ^ row * 0x85EBCA77;
    hash = (hash ^ hash >> 15) * 0x2C1B3C6D;
    // The top 16 bits, 0 to 65535, become -1 to just below 1.
    return static_cast<float>(static_cast<int>(hash >> 16) - 0x8000) * 0x1p-15f;
}

} // namespace

Shape box(float left, float top, float right, float bottom, float cornerRadius)
{
    return {{left, top}, {right, bottom}, [=](Point at) {
                const float x = std::max(left - at.x, at.x - right) + cornerRadius;
                const float y = std::max(top - at.y, at.y - bottom) + cornerRadius;
                // Only beyond both straight edges of a corner does the distance run to the
                // corner's circle. For a box from 0 to 10 with radius 2, the point (12, 5) gives
                // max(4, -3) - 2 = 2, and the sharp corner (10, 10) gives 2.83 - 2 = 0.83,
                // outside.
                return (x > 0 && y > 0 ? length(x, y) : std::max(x, y)) - cornerRadius;
            }};
}

Shape ellipse(Point centre, float halfWidth, float halfHeight, float degrees)
{
    const float cos = std::cos(degrees * std::numbers::pi_v<float> / 180);
    const float sin = std::sin(degrees * std::numbers::pi_v<float> / 180);
    // Half the size of the upright box around the turned ellipse; at 90 degrees the two halves
    // swap. A smaller box would cut the ellipse off, as cover() looks no further.
    const Point reach{length(halfWidth * cos, halfHeight * sin), length(halfWidth * sin, halfHeight * cos)};
    return {{centre.x - reach.x, centre.y - reach.y}, {centre.x + reach.x, centre.y + reach.y}, [=](Point at) {
                const float x = (cos * (at.x - centre.x) + sin * (at.y - centre.y)) / halfWidth;
                const float y = (cos * (at.y - centre.y) - sin * (at.x - centre.x)) / halfHeight;
                const float radius = length(x, y);
                // At the centre the formula below would be 0 / 0.
                if (radius < 0.01f)
                    return -std::min(halfWidth, halfHeight);
                // The excess radius divided by its slope, which is near the true distance close to
                // the outline and exact for a circle: with both halves 10, a point 15 away has
                // radius 1.5 and gives 5.
                return (radius - 1) * radius / length(x / halfWidth, y / halfHeight);
            }};
}

Shape line(Point from, Point to, float thickness)
{
    const float half = thickness / 2;
    const Point run{to.x - from.x, to.y - from.y};
    return {{std::min(from.x, to.x) - half, std::min(from.y, to.y) - half},
            {std::max(from.x, to.x) + half, std::max(from.y, to.y) + half},
            [=](Point at) {
                const Point offset{at.x - from.x, at.y - from.y};
                const float along = (offset.x * run.x + offset.y * run.y) / (run.x * run.x + run.y * run.y);
                // Past either end the nearest point is the end itself, which makes the ends round.
                const float share = std::clamp(along, 0.0f, 1.0f);
                return length(offset.x - share * run.x, offset.y - share * run.y) - half;
            }};
}

float noise(float x, float y)
{
    constexpr float kOrigin = 256; // keeps the coordinates positive
    const auto split = [](float place) {
        // The cast drops the fraction, which finds the lattice point below only for positive
        // places; x and y must therefore stay above -256.
        const int whole = static_cast<int>(place + kOrigin);
        const float part = place + kOrigin - static_cast<float>(whole);
        // Eases the share so that its slope is 0 at the lattice points and no creases show there:
        // 0.25 becomes 0.156.
        return std::pair{whole, part * part * (3 - 2 * part)};
    };
    const auto [column, across] = split(x);
    const auto [row, down] = split(y);
    const auto between = [](float from, float to, float share) { return from + (to - from) * share; };
    return between(between(latticeValue(column, row), latticeValue(column + 1, row), across),
                   between(latticeValue(column, row + 1), latticeValue(column + 1, row + 1), across), down);
}

Rgb mix(Rgb from, Rgb to, float share)
{
    share = std::clamp(share, 0.0f, 1.0f);
    return from * (1 - share) + to * share;
}

void Canvas::cover(const Shape& shape, float softness, const std::function<void(Surface&, Point, float)>& paint)
{
    const auto edge = [&](float place, int size) { return std::clamp(static_cast<int>(place * scale_), 0, size); };
    // Paint reaches half of softness past the outline. The margins are wider, as edge() rounds
    // down and the right and bottom ends are exclusive.
    const int left = edge(shape.topLeft.x - softness, scene_.width());
    const int right = edge(shape.bottomRight.x + 2 * softness, scene_.width());
    const int bottom = edge(shape.bottomRight.y + 2 * softness, scene_.height());
    for (int y = edge(shape.topLeft.y - softness, scene_.height()); y < bottom; ++y)
        for (int x = left; x < right; ++x) {
            const Point at{(static_cast<float>(x) + 0.5f) / scale_, (static_cast<float>(y) + 0.5f) / scale_};
            // The share is 0.5 on the outline and reaches 1 half of softness inside it. With a
            // softness of 3, a distance of -0.6 gives 0.7.
            if (const float share = 0.5f - shape.distance(at) / softness; share > 0)
                paint(scene_.at(x, y), at, std::min(share, 1.0f));
        }
}

void Canvas::fill(const Shape& shape, Rgb colour)
{
    fill(shape, [colour](Point) { return colour; });
}

void Canvas::fill(const Shape& shape, const std::function<Rgb(Point)>& colourAt)
{
    cover(shape, 1.5f / scale_, [&](Surface& surface, Point at, float share) {
        const Rgb colour = share < 1 ? mix(surface.colour, colourAt(at), share) : colourAt(at);
        // Distance and texture cannot be blended, so the layer takes the point once it covers more
        // than half. The colour is mixed beforehand, because this assignment overwrites the old
        // one.
        if (share > 0.5f)
            surface = layer_;
        surface.colour = colour;
    });
}

void Canvas::shadow(const Shape& shape, float depth, float softness)
{
    cover(shape, softness, [depth](Surface& surface, Point, float share) {
        // Eases the shadow in and out; at full share the colour is multiplied by 1 - depth.
        // Distance and texture stay.
        surface.colour = surface.colour * (1 - depth * share * share * (3 - 2 * share));
    });
}

void Canvas::figure(DrawnFace face)
{
    face.centre = {face.centre.x * scale_, face.centre.y * scale_};
    face.side *= scale_;
    // What shows of a white ground and not of a black one is the share that the figure leaves uncovered.
    Picture overBlack(scene_.width(), scene_.height(), 3, 0);
    Picture overWhite(scene_.width(), scene_.height(), 3, 255);
    drawFace(overBlack, face);
    drawFace(overWhite, face);

    std::array<float, 256> linear{};
    for (int code = 0; code < 256; ++code)
        linear[code] = srgbDecode(static_cast<float>(code) / 255);
    for (int y = 0; y < scene_.height(); ++y)
        for (int x = 0; x < scene_.width(); ++x) {
            // A colour of 100 at half cover reads about 50 over black and 177 over white, so
            // covered is 255 - 127 = 128.
            const int covered = 255 - (overWhite.at(x, y) - overBlack.at(x, y));
            if (covered <= 0)
                continue;
            const auto own = [&](int channel) {
                // Over black the colour is already weakened by its coverage; dividing restores it,
                // here 50 * 255 / 128 = 99. Rounding in the drawing could push it past the table,
                // hence the limit.
                return linear[std::min(255, overBlack.at(x, y, channel) * 255 / covered)];
            };
            Surface& surface = scene_.at(x, y);
            const Rgb colour = mix(surface.colour, {own(0), own(1), own(2)}, static_cast<float>(covered) / 255);
            if (covered > 127)
                surface = layer_;
            surface.colour = colour;
        }
}

} // namespace sim::demo

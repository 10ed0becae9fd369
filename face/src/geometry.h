// Boxes, points and whole-degree trigonometry. y grows downwards; a positive angle turns counter-clockwise on screen.
#pragma once

#include <cstdint>

namespace qv::face {

/// Scales and sampling steps are given in 1/1024.
constexpr int kUnitScale = 1024;

struct Point {
    int x = 0;
    int y = 0;

    bool operator==(const Point&) const = default;
    Point operator+(Point other) const { return {x + other.x, y + other.y}; }
    Point operator-(Point other) const { return {x - other.x, y - other.y}; }
};

struct Size {
    int width = 0;
    int height = 0;

    bool operator==(const Size&) const = default;
    Point centre() const { return {width / 2, height / 2}; }
    Size transposed() const { return {height, width}; }
    int shorter() const { return width < height ? width : height; }
    int longer() const { return width < height ? height : width; }
};

struct Box {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    static Box square(Point centre, int side);

    bool operator==(const Box&) const = default;
    int width() const { return right - left; }
    int height() const { return bottom - top; }
    Size size() const { return {width(), height()}; }
    bool empty() const { return width() <= 0 || height() <= 0; }
    std::int64_t area() const { return std::int64_t{width()} * height(); }
    Point centre() const { return {(left + right) / 2, (top + bottom) / 2}; }
    Box moved(Point by) const { return {left + by.x, top + by.y, right + by.x, bottom + by.y}; }
    Box widened(int margin) const { return {left - margin, top - margin, right + margin, bottom + margin}; }
};

/// All zeros when the boxes share no area.
Box intersection(const Box& a, const Box& b);

/// The smallest box around both.
Box enclosing(const Box& a, const Box& b);

/// True when the boxes share more than 1 / `parts` of the area of either.
bool overlapExceeds(const Box& a, const Box& b, int parts);

/// The nearest pixel of an image of that size.
Point clampedTo(Point point, Size image);
Box clampedTo(const Box& box, Size image);

/// Where `box` lies once its image has been resized.
Box rescaled(const Box& box, Size from, Size to);

/// The roll of a face once its image has been resized, which changes angles unless both axes scale alike.
int rescaledRoll(int roll, Size from, Size to);

/// The same direction in -180..179.
int normalisedAngle(int degrees);

/// 0 to 3: the nearest number of quarter turns.
int quarterTurnsOf(int degrees);

/// 0, 90, 180 or -90.
int degreesOf(int quarterTurns);

int cosQ16(int degrees);
int sinQ16(int degrees);

/// Images are turned in steps of 5 degrees; the angle is cut to one toward zero.
int cosQ10(int degrees);
int sinQ10(int degrees);

int atan2Degrees(int y, int x);

Point turned(Point point, Point centre, int degrees);

/// A square as wide as `box`, around its centre turned about `centre`.
Box turnedSquare(const Box& box, Point centre, int degrees);

/// The turn, scale and shift that sends one pair of points onto another.
class Similarity {
public:
    /// A position in 1/65536 pixel.
    struct Fine {
        std::int64_t x;
        std::int64_t y;
    };

    /// `from1` and `from2` must differ.
    Similarity(Point from1, Point from2, Point to1, Point to2);

    Fine fine(Point point) const;
    Point operator()(Point point) const;

    /// The same mapping for points that are measured from `origin`.
    Similarity withOrigin(Point origin) const;

private:
    Point from_;
    Point to_;
    Fine unitX_; ///< where a step of one pixel to the right leads
};

} // namespace qv::face

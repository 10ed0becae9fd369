// Points and rectangles in pixels of the still.
#pragma once

#include <algorithm>

namespace qv::redeye {

// Used both as a position and as a direction for stepping from one.
struct Point {
    int x = 0;
    int y = 0;

    friend Point operator+(Point a, Point b) { return {a.x + b.x, a.y + b.y}; }
    // One step along a diagonal moves both coordinates: direction (1, -1) times 3 is (3, -3).
    friend Point operator*(Point direction, int steps) { return {direction.x * steps, direction.y * steps}; }
};

// Covers columns x to right() and rows y to bottom(), last ones included. Width or height may be
// zero or negative, which means no pixels.
struct Rect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    /// Both corners are included.
    static Rect between(Point first, Point last)
    {
        // The 1 counts the end pixel: columns 3 to 5 are 3 wide. A last point before the first
        // gives a size of zero or less, so empty() reports it.
        return {first.x, first.y, last.x - first.x + 1, last.y - first.y + 1};
    }
    static Rect of(Point pixel) { return between(pixel, pixel); }

    int right() const { return x + width - 1; }   ///< the last column
    int bottom() const { return y + height - 1; } ///< the last row
    int area() const { return width * height; }
    bool empty() const { return width <= 0 || height <= 0; }
    Point centre() const { return {x + (width + 1) / 2, y + (height + 1) / 2}; }

    bool contains(Point p) const { return p.x >= x && p.x <= right() && p.y >= y && p.y <= bottom(); }
    bool contains(const Rect& inner) const
    {
        return inner.x >= x && inner.y >= y && inner.right() <= right() && inner.bottom() <= bottom();
    }
    bool sharesSideWith(const Rect& other) const
    {
        // Compares coordinates only, not overlap. For a rectangle inside the other, an equal side
        // means that it has reached the limit there.
        return x == other.x || y == other.y || right() == other.right() || bottom() == other.bottom();
    }

    Rect widened(int margin) const { return {x - margin, y - margin, width + 2 * margin, height + 2 * margin}; }

    /// The smallest rectangle of whole 2 x 2 blocks around this one.
    Rect wholeBlocks() const { return between({x & ~1, y & ~1}, {right() | 1, bottom() | 1}); }

    Rect clippedTo(const Rect& limit) const
    {
        // Rectangles that do not meet come out empty: columns 0 to 3 and 6 to 9 give first 6, last
        // 3, width -2.
        return between({std::max(x, limit.x), std::max(y, limit.y)},
                       {std::min(right(), limit.right()), std::min(bottom(), limit.bottom())});
    }

    /// An empty rectangle adds nothing.
    Rect united(const Rect& other) const
    {
        // Without this test the position of an empty rectangle would stretch the result.
        if (empty() || other.empty())
            return empty() ? other : *this;
        return between({std::min(x, other.x), std::min(y, other.y)},
                       {std::max(right(), other.right()), std::max(bottom(), other.bottom())});
    }

    /// Rows top to bottom, each left to right.
    template <typename Visit>
    void forEachPixel(Visit&& visit) const
    {
        for (int row = y; row <= bottom(); ++row)
            for (int column = x; column <= right(); ++column)
                visit(Point{column, row});
    }
};

/// Whole percent; 0 of nothing.
inline int percent(int part, int whole)
{
    // Rounds down, so 1 of 3 is 33. The product is an int, so `part` must stay below about 21
    // million.
    return whole == 0 ? 0 : part * 100 / whole;
}

} // namespace qv::redeye

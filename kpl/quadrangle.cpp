/*
 * Maps the four corner pixels of a rectangle through an affine or perspective matrix and judges
 * the shape they form. Both public functions hand mapCorners a lambda for their kind of matrix; it
 * writes the mapped corners, then returns the verdict of kplQuadIsConvex.
 */
#include "kpl/quadrangle.h"

#include <array>

namespace qv {
namespace {

struct Point {
    double x;
    double y;
};
using Quadrangle = std::array<Point, 4>;

/// True when the outline turns the same way at every corner.
bool kplQuadIsConvex(const Quadrangle& corners)
{
    bool turnsLeft = false;
    bool turnsRight = false;
    for (std::size_t i = 0; i < corners.size(); ++i) {
        const Point& previous = corners[(i + 3) % 4];
        const Point& corner = corners[i];
        const Point& next = corners[(i + 1) % 4];
        // Cross product of the edges into and out of the corner. Either direction will do, so a
        // mirrored rectangle passes, while a crossed outline turns both ways and fails. NaN sets
        // neither flag.
        const double turn =
            (corner.x - previous.x) * (next.y - corner.y) - (corner.y - previous.y) * (next.x - corner.x);
        // A width or height of 1 makes corners coincide and ends here.
        if (turn == 0)
            return false;
        turnsLeft |= turn < 0;
        turnsRight |= turn > 0;
    }
    return !(turnsLeft && turnsRight);
}

/// One row of a matrix applied to (x, y, 1).
double dot(const double* row, Point point)
{
    return row[0] * point.x + row[1] * point.y + row[2];
}

template <typename Transform>
KplResultCode mapCorners(int x, int y, int width, int height, double* quadrangle, Transform transform)
{
    if (x < 0 || y < 0 || width < 1 || height < 1)
        return kplStsSizeErr;
    const double left = x;
    const double top = y;
    // The last pixel, not the edge beyond it: x = 10 and width = 5 give 14.
    const double right = left + width - 1;
    const double bottom = top + height - 1;
    Quadrangle corners = {{{left, top}, {right, top}, {right, bottom}, {left, bottom}}};
    for (Point& corner : corners) {
        // The matrix is read again for each corner, so quadrangle must not overlap it.
        corner = transform(corner);
        *quadrangle++ = corner.x;
        *quadrangle++ = corner.y;
    }
    return kplQuadIsConvex(corners) ? kplStsNoErr : kplStsCoeffErr;
}

} // namespace

KplResultCode kplRectCornersPerspective(int x, int y, int width, int height, double quadrangle[8],
                                        const double matrix[9])
{
    return mapCorners(x, y, width, height, quadrangle, [matrix](Point point) {
        const double depth = dot(matrix + 6, point);
        return Point{dot(matrix, point) / depth, dot(matrix + 3, point) / depth};
    });
}

KplResultCode kplRectCornersAffine(int x, int y, int width, int height, double quadrangle[8], const double matrix[6])
{
    return mapCorners(x, y, width, height, quadrangle, [matrix](Point point) {
        return Point{dot(matrix, point), dot(matrix + 3, point)};
    });
}

} // namespace qv

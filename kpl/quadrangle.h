// Where a transform takes the corner pixels of a rectangle, and whether they still form a convex quadrangle.
//
// `quadrangle` receives x and y of the top-left, top-right, bottom-right and bottom-left corner. A rectangle that is
// empty or starts at a negative position gives kplStsSizeErr. A folded or degenerate quadrangle gives kplStsCoeffErr,
// but is still written. NaN corners pass: callers that care must test for them. Pointers are not checked.
#pragma once

#include "kpl/status.h"

namespace qv {

KplResultCode kplRectCornersPerspective(int x, int y, int width, int height, double quadrangle[8],
                                        const double matrix[9]);
KplResultCode kplRectCornersAffine(int x, int y, int width, int height, double quadrangle[8], const double matrix[6]);

} // namespace qv

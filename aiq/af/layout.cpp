/*
 * Works out the vote shares and the named windows of a layout from its column and row counts.
 */
#include "aiq/af/layout.h"

namespace qv::aiq::af {

Layout::Layout(int columnCount, int rowCount)
    : columns(columnCount), rows(rowCount), count(columns * rows), quarter(std::max(count / 4, 1)),
      third(std::max(count / 3, 1)), half(std::max(count / 2, 1)), twoThirds(std::max(2 * count / 3, 1)),
      threeQuarters(std::max(3 * count / 4, 1)), centre(count / 2), up(centre), left(std::max(centre - 1, 0)),
      right(std::min(centre + 1, count - 1)), down(centre), bottomRowStart(count)
{
    // Only an odd number of rows has a middle one: 5 columns by 3 rows give centre 7, up 2 and
    // down 12. Otherwise up and down stay the centre.
    if (rows % 2 == 1 && rows >= 3 && columns >= 2) {
        up = (rows / 2 - 1) * columns + columns / 2;
        down = (rows / 2 + 1) * columns + columns / 2;
    }
    for (const int window : {centre, up, left, right, down})
        cross.add(window);

    if (count >= 9 && rows >= 3) {
        bottomRowStart = count - columns;
        for (const int window : {0, columns - 1, bottomRowStart, count - 1})
            corners.add(window);
    }
}

} // namespace qv::aiq::af

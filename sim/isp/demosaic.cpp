// Green is interpolated along edges (Hamilton and Adams); red and blue follow it as smooth differences.
#include "sim/isp/demosaic.h"

#include <cmath>
#include <cstdlib>

namespace sim {
namespace {

/// Mirrored at its edges, which keeps the Bayer pattern.
struct Plane {
    const std::vector<float>& values;
    int width;
    int height;

    // The edge pixel is not repeated: with a count of 8, index -1 reads 1 and index 8 reads 6, so
    // odd stays odd. It folds only once, which is enough for the two pixels that greenAt() reaches
    // out.
    static int mirror(int index, int count) { return index < count ? std::abs(index) : 2 * (count - 1) - index; }
    float operator()(int x, int y) const { return values[mirror(y, height) * width + mirror(x, width)]; }
};

bool isGreen(int x, int y)
{
    return (x + y) % 2 == 0;
}

float greenAt(const Plane& raw, int x, int y)
{
    struct Estimate {
        float green;
        float roughness;
    };
    // The mean of the two green neighbours, corrected by a quarter of the bend in the pixel's own
    // colour. Neighbours 10 and 14 around a 20, whose like-coloured pixels are both 16, give 12 +
    // 8 / 4 = 14 with roughness 4 + 8 = 12.
    const auto along = [&](int dx, int dy) {
        const float before = raw(x - dx, y - dy);
        const float after = raw(x + dx, y + dy);
        const float curvature = 2 * raw(x, y) - raw(x - 2 * dx, y - 2 * dy) - raw(x + 2 * dx, y + 2 * dy);
        return Estimate{(before + after) / 2 + curvature / 4, std::abs(before - after) + std::abs(curvature)};
    };
    const Estimate across = along(1, 0);
    const Estimate down = along(0, 1);
    return across.roughness < down.roughness ? across.green : down.green;
}

} // namespace

std::vector<Rgb> demosaic(const std::vector<float>& mosaic, int width, int height)
{
    const Plane raw{mosaic, width, height};
    std::vector<Rgb> colours(mosaic.size());
    std::vector<float> differences(mosaic.size());
    for (int y = 0, i = 0; y < height; ++y)
        for (int x = 0; x < width; ++x, ++i) {
            colours[i].g = isGreen(x, y) ? mosaic[i] : greenAt(raw, x, y);
            // This is zero at green pixels, but the second pass reads its neighbours only at red
            // and blue ones.
            differences[i] = mosaic[i] - colours[i].g;
        }

    const Plane difference{differences, width, height};
    for (int y = 0, i = 0; y < height; ++y)
        for (int x = 0; x < width; ++x, ++i) {
            const auto pair = [&](int dx, int dy) {
                return (difference(x - dx, y - dy) + difference(x + dx, y + dy)) / 2;
            };
            // A green pixel has this row's colour to its left and right, and the other rows'
            // colour above and below. A red or blue pixel has its own, and finds the other at its
            // four diagonals.
            const float ofThisRow = isGreen(x, y) ? pair(1, 0) : differences[i];
            const float ofOtherRows = isGreen(x, y) ? pair(0, 1) : (pair(1, 1) + pair(1, -1)) / 2;
            const bool redRow = y % 2 == 0;
            colours[i].r = colours[i].g + (redRow ? ofThisRow : ofOtherRows);
            colours[i].b = colours[i].g + (redRow ? ofOtherRows : ofThisRow);
        }
    return colours;
}

} // namespace sim

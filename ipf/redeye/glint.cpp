/*
 * Picks the brightest glint-coloured pixel in or near the pupil, grows a region from it and
 * returns that region's bounds. Growth begins within the pupil's rectangle and is repeated in a
 * larger one while the glint still touches a side. The finished region counts only if more than
 * half of its pixels lie within the pupil.
 */
#include "ipf/redeye/glint.h"

#include "ipf/redeye/region.h"

namespace qv::redeye {
namespace {

constexpr int kSearchMargin = 5;
// Counts the first growth too, so the extent is enlarged at most twice.
constexpr int kMaxGrowths = 3;
constexpr int kMaxStrayPercent = 50; ///< with no more than this inside the pupil, a highlight is something else

std::optional<Point> brightestGlintPixel(const Image& image, const Rect& area)
{
    // The comparison is strict, so among equally bright pixels the first in row order stays.
    std::optional<Point> brightest;
    area.clippedTo(image.bounds()).forEachPixel([&](Point p) {
        const YCbCr colour = image.ycbcr(p);
        if (isGlint(colour) && (!brightest || colour.y > image.ycbcr(*brightest).y))
            brightest = p;
    });
    return brightest;
}

/// Moves each side of `extent` that the glint has reached outward by the glint's size.
Rect makeRoom(const Rect& extent, const Rect& glint)
{
    // With an extent of columns 10 to 19 and a glint at 16 to 19, the right side moves by 4 to 23
    // and the left stays.
    return Rect::between(
        {extent.x - (glint.x == extent.x ? glint.width : 0), extent.y - (glint.y == extent.y ? glint.height : 0)},
        {extent.right() + (glint.right() == extent.right() ? glint.width : 0),
         extent.bottom() + (glint.bottom() == extent.bottom() ? glint.height : 0)});
}

std::optional<Region> growGlint(const Image& image, Point seed, Rect extent)
{
    const YCbCr core = image.ycbcr(seed);
    // Lets in pixels close to the seed's colour that fail the glint test themselves.
    const ColourBox alike = {{core.y - 10, core.cb - 5, core.cr - 5}, {core.y + 10, core.cb + 5, core.cr + 5}};
    const auto admits = [&](YCbCr colour) { return isGlint(colour) || alike.contains(colour); };
    for (int growths = 1;; ++growths) {
        std::optional<Region> glint = Region::grow(image, {seed, extent.right(), extent, admits});
        if (!glint || growths == kMaxGrowths || !glint->bounds().sharesSideWith(extent))
            return glint;
        extent = makeRoom(extent, glint->bounds()).clippedTo(image.bounds());
    }
}

} // namespace

std::optional<Rect> findGlint(const Image& image, const Rect& pupil)
{
    std::optional<Point> seed = brightestGlintPixel(image, pupil);
    // The margin is tried only when the pupil holds no glint pixel, so a brighter highlight
    // outside cannot displace a glint inside.
    if (!seed)
        seed = brightestGlintPixel(image, pupil.widened(kSearchMargin));
    const std::optional<Region> glint = seed ? growGlint(image, *seed, pupil) : std::nullopt;
    // Exactly half is refused: 10 of 20 pixels make 50 percent, 11 make 55.
    if (!glint || percent(glint->areaWithin(pupil), glint->area()) <= kMaxStrayPercent)
        return std::nullopt;
    return glint->bounds();
}

} // namespace qv::redeye

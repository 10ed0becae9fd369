#include "ipf/redeye/acceptance.h"

#include <array>
#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

namespace qv::redeye {
namespace {

constexpr int kRingWidthPercent = 50; ///< of the outline's longer side

// Measured on drawn eyes, where the truth is known: red pupils of four reds (towards magenta, pure, dim and towards
// orange) and dark pupils, in blue, green, hazel, brown and dark brown irises, on four skins, at radii of 3, 5 and 10
// pixels, with noise. The redder half of red pupils lay at hues of -24 to 12 degrees and redness 41 and above; skin
// and irises lie at 15 to 40 degrees, except rosy skin at 7 to 10; dark pupils had a redness of 11 at most.
constexpr int kMaxPupilHue = 15;
constexpr int kMinPupilRedness = 30;
// Against its surround, a red pupil turns towards magenta, or is far redder. Where the corrector took rosy skin for a
// pupil, the skin around it differed by 3 degrees and 13 levels.
constexpr int kMinHueBelowSurround = 8;
constexpr int kMinRednessAboveSurround = 25;
// Beside skin tinted pink or magenta, the red pupils that hue and redness alone refused were 26 to 34 points more
// saturated than their surround, and dark pupils' "pupils" of tinted skin 7 at most. Where a reddish corner or crease
// was painted over a dark eye's iris, what was taken for the pupil came within 25 of that in 3 of 1,714 eyes, and
// within 20 in 8.
constexpr int kMinSaturationAboveSurround = 25;
// The strips beside the red area reach a quarter of its longer side out, half a pupil's radius: within the iris even of
// a wide pupil, onto the lid or into the crease where the red is a fold's. Deeper strips reach the white of the eye and
// the lids, which are redder than a dim red pupil. On drawn eyes, with eye points up to 1.2 radii off the pupil's
// centre, glints and blur, 99% of the red pupils that passed every other test were redder than all four strips (96% of
// the dimmest red); of the dark eyes beside a reddish corner, crease or lid band whose fold passed every other test,
// 8 of 22 were.
constexpr int kSideStripPercent = 25;
// The eye gives way to lid or white where the luma, averaged over two pixels on either side, rises by 30 levels. The
// rays reach 48 pixels, past the iris of any pupil that the corrector can take. On drawn eyes, with eye points up to
// 1.2 radii off the pupil's centre (the face detector's points on photographed red pupils lie up to 1.24 radii off,
// half of them within 0.53), glints and blur, 14 of 4,418 red pupils that passed every other test had less than a
// fifth of their red area within that step, all of them seen from 1.2 radii; of the reddish lid bands and creases
// over dark eyes that passed every other test, the three left had 0, 13 and 24%.
constexpr int kMinLumaStep = 30;
constexpr int kRayReach = 48;
constexpr int kMinSharePercentWithinTheEye = 20;

struct MeanColour {
    long long r = 0;
    long long g = 0;
    long long b = 0;
    int count = 0;

    void add(Rgb c)
    {
        r += c.r;
        g += c.g;
        b += c.b;
        ++count;
    }
    Rgb value() const
    {
        if (count == 0)
            return {};
        return {static_cast<int>(r / count), static_cast<int>(g / count), static_cast<int>(b / count)};
    }
};

} // namespace

int Redness::hueOf(Rgb colour)
{
    const int spread = colour.r - std::min(colour.g, colour.b);
    if (colour.r < std::max(colour.g, colour.b) || spread == 0)
        return 60;
    return 60 * (colour.g - colour.b) / spread;
}

int Redness::saturationOf(Rgb colour)
{
    const int largest = std::max({colour.r, colour.g, colour.b});
    return largest == 0 ? 0 : 100 * (largest - std::min({colour.r, colour.g, colour.b})) / largest;
}

Redness measureRedness(const Image& image, const Outline& outline, const std::optional<Rect>& glint)
{
    std::vector<Rgb> inside;
    for (int y = outline.firstRedRow.y; y <= outline.lastRedRow.y; ++y) {
        const int first = *outline.left.at(y).redEdge;
        const int last = *outline.right.at(y).redEdge;
        for (int x = first; x <= last; ++x)
            if (!glint || !glint->contains(Point{x, y}))
                inside.push_back(image.rgb({x, y}));
    }
    // The red edges may take in some iris or skin; the redder half of what they enclose is the pupil's own colour.
    const auto redder = inside.begin() + (inside.size() + 1) / 2;
    std::nth_element(inside.begin(), redder, inside.end(),
                     [](Rgb a, Rgb b) { return Redness::strengthOf(a) > Redness::strengthOf(b); });
    MeanColour pupil;
    std::for_each(inside.begin(), redder, [&](Rgb colour) { pupil.add(colour); });

    const Rect eye = outline.bounds();
    const int ringWidth = std::max(2, std::max(eye.width, eye.height) * kRingWidthPercent / 100);
    MeanColour surround;
    eye.widened(ringWidth).clippedTo(image.bounds()).forEachPixel([&](Point p) {
        if (!eye.widened(1).contains(p))
            surround.add(image.rgb(p));
    });

    const Rect red = outline.redArea();
    const int depth = std::max(2, std::max(red.width, red.height) * kSideStripPercent / 100);
    const std::array<Rect, 4> sides = {
        Rect{red.x - depth, red.y, depth, red.height}, Rect{red.right() + 1, red.y, depth, red.height},
        Rect{red.x, red.y - depth, red.width, depth}, Rect{red.x, red.bottom() + 1, red.width, depth}};
    Rgb reddestSide = pupil.value();
    int reddest = std::numeric_limits<int>::min();
    for (const Rect& side : sides) {
        const Rect strip = side.clippedTo(image.bounds());
        if (strip.empty())
            continue;
        MeanColour colour;
        strip.forEachPixel([&](Point p) { colour.add(image.rgb(p)); });
        if (Redness::strengthOf(colour.value()) > reddest) {
            reddest = Redness::strengthOf(colour.value());
            reddestSide = colour.value();
        }
    }
    return {pupil.value(), surround.value(), reddestSide};
}

bool isRedEye(const Redness& redness)
{
    const int hue = Redness::hueOf(redness.pupil);
    const int strength = Redness::strengthOf(redness.pupil);
    const bool standsOut =
        Redness::hueOf(redness.surround) - hue >= kMinHueBelowSurround ||
        strength - Redness::strengthOf(redness.surround) >= kMinRednessAboveSurround ||
        Redness::saturationOf(redness.pupil) - Redness::saturationOf(redness.surround) >= kMinSaturationAboveSurround;
    return hue <= kMaxPupilHue && strength >= kMinPupilRedness && standsOut;
}

bool isRingedOnEverySide(const Redness& redness)
{
    return Redness::strengthOf(redness.pupil) >= Redness::strengthOf(redness.reddestSide);
}

int shareWithinTheEye(const Image& image, Point eye, const Rect& redArea)
{
    // Directions in turns of 45 degrees, clockwise from up (y grows downward).
    constexpr std::array<Point, 8> kDirections = {
        {{0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}}};
    std::array<double, 8> reach{};
    for (std::size_t d = 0; d < kDirections.size(); ++d) {
        const Point step = kDirections[d];
        std::vector<int> luma;
        for (int s = 0; s < kRayReach && image.bounds().contains(eye + step * s); ++s)
            luma.push_back(image.ycbcr(eye + step * s).y);
        reach[d] = std::numeric_limits<double>::infinity();
        for (std::size_t s = 2; s + 2 < luma.size(); ++s) {
            const int before = luma[s - 1] + luma[s - 2];
            const int after = luma[s + 1] + luma[s + 2];
            if ((after - before) / 2 >= kMinLumaStep) {
                reach[d] = static_cast<double>(s) * std::hypot(step.x, step.y);
                break;
            }
        }
    }
    int within = 0;
    redArea.forEachPixel([&](Point p) {
        const double dx = p.x - eye.x;
        const double dy = p.y - eye.y;
        const double turns = (std::atan2(dy, dx) + std::numbers::pi / 2) / (std::numbers::pi / 4);
        const auto nearest = static_cast<std::size_t>((static_cast<int>(std::lround(turns)) % 8 + 8) % 8);
        if (std::hypot(dx, dy) <= reach[nearest] + 1)
            ++within;
    });
    return redArea.empty() ? 0 : 100 * within / redArea.area();
}

bool liesOnTheEye(int shareWithinTheEye)
{
    return shareWithinTheEye >= kMinSharePercentWithinTheEye;
}

} // namespace qv::redeye

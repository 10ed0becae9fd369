#include "ipf/redeye/acceptance.h"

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
    return {pupil.value(), surround.value()};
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

} // namespace qv::redeye

// The drawn scene. Colours are reflectances, and the light falls from the left.
#include "sim/demo/canvas.h"
#include "sim/demo/scenes.h"
#include "sim/support/random.h"

#include <algorithm>
#include <cmath>

namespace sim::demo {
namespace {

constexpr float kWallMm = 2500;
// The height on the canvas where the table begins. What stands behind it is painted 9 units
// further down, so that no gap shows at the edge.
constexpr float kTableEdge = 452;
constexpr float kForegroundLight = 1.4f; ///< the table gets more light than the wall
constexpr Rgb kPaintwork{0.78f, 0.78f, 0.77f};

/// Shades an upright cylinder between two x.
auto cylinder(Rgb colour, float left, float right)
{
    return [=](Point at) {
        // The highlight lies 28% of the way across, towards the light. The brightness falls to
        // 0.91 at the left edge and 0.40 at the right.
        const float fromHighlight = (at.x - left) / (right - left) - 0.28f;
        return colour * (1 - 1.15f * fromHighlight * fromHighlight);
    };
}

// The box reaches past the field of view so that its soft edges stay out of sight. The light is
// strongest at (330, 190) and falls to about 53% at the right edge of that height.
void paintWall(Canvas& canvas)
{
    canvas.layer(kWallMm, 0.05f);
    canvas.fill(box(-9, -9, 809, kTableEdge + 9), [](Point at) {
        const float x = (at.x - 330) / 520;
        const float y = (at.y - 190) / 520;
        return Rgb{0.5f, 0.5f, 0.495f} * (1 / (1 + 1.1f * x * x + y * y));
    });
}

/// The view from the window, several times brighter than the room.
void paintOutdoors(Canvas& canvas, const Shape& opening)
{
    constexpr float kDaylight = 6.5f;
    const auto sky = [](Point at) {
        // Three sizes of noise, each wider than it is high, make clouds that stretch along the
        // horizon.
        const float cloud =
            noise(at.x / 70, at.y / 26) + 0.45f * noise(at.x / 26, at.y / 13) + 0.2f * noise(at.x / 9, at.y / 6);
        const Rgb blue = mix({0.27f, 0.43f, 0.78f}, {0.52f, 0.64f, 0.8f}, (at.y - 50) / 170);
        return mix(blue, {0.88f, 0.88f, 0.88f}, 1.5f * cloud - 0.1f);
    };
    // Paints from far to near: sky, peaks, woods, grass, each covering everything below its ridge.
    // The shares passed to mix run far outside 0 to 1, so this relies on mix limiting them.
    const auto view = [&](Point at) {
        // Rises from 0 to 1 within one unit around the ridge, which smooths its outline.
        const auto below = [&](float ridge) { return at.y - ridge + 0.5f; };
        // No sky is needed from 250 down, since the peaks reach no lower than 241.
        Rgb colour = at.y < 250 ? sky(at) : Rgb{};
        // The peaks rise no higher than 165, so only sky can be seen here.
        if (at.y < 150)
            return colour * kDaylight;
        // A fixed second coordinate makes the noise depend on x alone, as a ridge must; a
        // different number gives each ridge its own outline.
        const float peaks = 203 + 30 * noise(at.x / 55, 3) + 8 * noise(at.x / 15, 7);
        colour = mix(colour, mix({0.27f, 0.35f, 0.5f}, {0.4f, 0.5f, 0.58f}, (at.y - 180) / 70), below(peaks));
        const float leaves = 1 + 0.2f * noise(at.x / 3.5f, at.y / 3);
        const float woods = 246 + 9 * noise(at.x / 60, 11) + 3 * noise(at.x / 5, 5);
        colour = mix(colour, Rgb{0.17f, 0.29f, 0.16f} * leaves, below(woods));
        const float grass = 1 + 0.12f * noise(at.x / 45, at.y / 4);
        colour = mix(colour, Rgb{0.36f, 0.47f, 0.17f} * grass, below(274 + 12 * noise(at.x / 110, 21)));
        return colour * kDaylight;
    };
    canvas.layer(100'000);
    canvas.fill(opening, view);
}

void paintWindow(Canvas& canvas)
{
    // The shadow goes first, so that it darkens the wall and not the frame. It reaches further
    // right and down than the frame because the light comes from the left.
    canvas.shadow(box(50, 32, 330, 356), 0.3f, 12);
    canvas.layer(kWallMm);
    canvas.fill(box(48, 28, 324, 340), kPaintwork);
    canvas.fill(box(58, 38, 314, 332), kPaintwork * 0.62f);
    paintOutdoors(canvas, box(64, 44, 308, 326));
    // paintOutdoors has left the layer at its own distance, so the bars and the sill need the
    // wall's again.
    canvas.layer(kWallMm);
    canvas.fill(box(181, 40, 191, 330), cylinder(kPaintwork * 0.75f, 181, 191));
    canvas.fill(box(60, 136, 312, 143), kPaintwork * 0.65f);
    canvas.fill(box(36, 334, 336, 343, 2), kPaintwork * 1.2f);
    canvas.fill(box(36, 342, 336, 351, 2), kPaintwork * 0.7f);

    canvas.layer(kWallMm - 150, 0.2f);
    // The curtain's edge is at x = 40 at a height of 300, where it is drawn in, and approaches 74
    // away from there. The box of the shape below must contain this edge.
    const auto hem = [](Point at) { return at.x - 74 + 34 * std::exp(-std::abs(at.y - 300) / 110); };
    canvas.fill({{0, 0}, {80, kTableEdge + 9}, hem}, [&](Point at) {
        // at.x - hem(at) is the edge at this height, so the same three or so folds are squeezed
        // together where the curtain is narrow.
        const float fold = std::sin(21 * at.x / (at.x - hem(at)) + noise(at.x / 30, at.y / 90));
        return Rgb{0.3f, 0.085f, 0.06f} * (0.8f + 0.35f * fold);
    });
}

// The level is the top of the board, on which the books stand. The seed fixes their sizes and
// colours, so a shelf looks the same in each run.
void paintShelf(Canvas& canvas, float level, std::uint64_t seed)
{
    constexpr std::array<Rgb, 6> kBindings{{{0.3f, 0.06f, 0.05f},
                                            {0.05f, 0.11f, 0.22f},
                                            {0.42f, 0.4f, 0.35f},
                                            {0.06f, 0.17f, 0.13f},
                                            {0.42f, 0.26f, 0.06f},
                                            {0.06f, 0.06f, 0.07f}}};
    canvas.shadow(box(630, level - 50, 820, level + 22), 0.4f, 18);
    canvas.layer(kWallMm - 200, 0.1f);
    Random random(seed);
    std::size_t binding = seed;
    // The last book may run past the right edge, which cuts it off.
    for (float left = 628; left < Canvas::kWidth;) {
        const auto right = left + static_cast<float>(random.integer(12, 23));
        const auto top = level - static_cast<float>(random.integer(56, 80));
        // A step of 1 or 2 among six colours never gives two neighbours the same one.
        binding += random.integer(1, 2);
        canvas.fill(box(left, top, right, level + 1, 1.5f),
                    cylinder(kBindings[binding % kBindings.size()], left, right));
        for (const float band : {top + 9, top + 15, level - 12})
            canvas.fill(box(left + 3, band, right - 3, band + 2), {0.45f, 0.4f, 0.26f});
        left = right + 0.8f;
    }
    // Painted after the books, so that it covers their lower ends.
    canvas.fill(box(612, level, 809, level + 9, 1), {0.2f, 0.115f, 0.06f});
}

void paintPerson(Canvas& canvas)
{
    // Both shadows fall on the wall, so they come before the figure; their wide softness suits the
    // distance between the two.
    canvas.shadow(ellipse({510, 240}, 78, 115), 0.2f, 60);
    canvas.shadow(ellipse({505, 455}, 150, 100), 0.25f, 50);
    canvas.layer(kSubjectDistanceMm, 0.06f);
    canvas.figure({.centre = {466, 226}, .side = 164, .roll = 2, .skin{220, 170, 140}, .shirt{62, 110, 140}});
}

void paintTable(Canvas& canvas)
{
    const auto wood = [](Point at) {
        // The grain follows a plane whose horizon is at y = 250, so points must stay below that.
        // The depth is 2.08 at the table's far edge and 1.17 at the bottom of the last strip,
        // which makes the grain finer further away.
        const float depth = 420 / (at.y - 250); // perspective
        const float x = (at.x - 400) * depth;
        const float ring = noise(x / 420, 30 * depth + 0.8f * noise(x / 170, 6 * depth));
        const float fibre = noise(x / 60, 110 * depth);
        return Rgb{0.3f, 0.19f, 0.11f} * ((1 + 0.17f * ring + 0.1f * fibre) * (1.2f - at.x / 1700));
    };
    constexpr int kStrips = 4;
    // A layer has a single distance, so the table comes nearer in steps, from 680 mm to 560 mm.
    // Strips are 42 units high but 38 apart; the overlap hides the seams, and the grain runs on
    // because it depends on the position alone.
    for (int strip = 0; strip < kStrips; ++strip) {
        canvas.layer(kSubjectDistanceMm - 20 - 40 * static_cast<float>(strip), 0.1f);
        const float top = kTableEdge + 38 * static_cast<float>(strip);
        canvas.fill(box(-9, top, 809, top + 42), wood);
    }
}

void paintPlant(Canvas& canvas)
{
    constexpr Point kRoot{118, 452};
    canvas.shadow(ellipse({146, 518}, 62, 11), 0.5f, 14);
    canvas.layer(kSubjectDistanceMm - 50, 0.12f);
    // All leaves draw from one sequence, so one more or one fewer call changes the leaves after
    // it.
    Random random(5);
    for (int leaf = 0; leaf < 26; ++leaf) {
        // Steps of 0.618 of the fan spread the leaves without a visible pattern. The angles run
        // from -2.65 to -0.5 radians, which points upwards because y grows downwards.
        const auto angle = static_cast<float>(-2.65 + 2.15 * std::fmod(0.618 * leaf, 1));
        // Later leaves are shorter and, by the last term of green, lighter; they lie over the
        // earlier ones.
        const auto reach = static_cast<float>(112 - 3 * leaf + random.uniform(-6, 6));
        const Point middle{kRoot.x + 0.8f * reach * std::cos(angle), kRoot.y + reach * std::sin(angle)};
        // 57.3 turns radians into degrees, so a leaf follows its stem to within 25 degrees.
        const auto degrees = static_cast<float>(57.3 * angle + random.uniform(-25, 25));
        const Rgb green = Rgb{0.06f, 0.15f, 0.04f} * static_cast<float>(random.uniform(0.5, 1.1) + 0.015 * leaf);
        canvas.fill(line(kRoot, middle, 2.2f), green * 0.8f);
        canvas.fill(ellipse(middle, 25, 11, degrees),
                    [&](Point at) { return green * (1 - (at.x - middle.x + at.y - middle.y) / 60); });
        canvas.fill(ellipse(middle, 22, 0.8f, degrees), green * 1.6f);
    }
    // The pot comes after the leaves so that its rim hides the point where the stems meet.
    canvas.fill(box(80, 450, 156, 522, 13), cylinder(kPaintwork * kForegroundLight, 80, 156));
    canvas.fill(box(76, 446, 160, 462, 3), cylinder(kPaintwork * (1.08f * kForegroundLight), 76, 160));
}

// Stands at the distance of the layer that the caller has set.
void paintFruit(Canvas& canvas, Point centre, float radius, Rgb colour)
{
    canvas.shadow(ellipse({centre.x + 0.5f * radius, centre.y + 0.85f * radius}, 1.2f * radius, 0.3f * radius), 0.55f,
                  10);
    canvas.fill(ellipse(centre, radius, 0.94f * radius), [=](Point at) {
        const float x = (at.x - centre.x) / radius + 0.4f;
        const float y = (at.y - centre.y) / radius + 0.4f;
        const float fromHighlight = x * x + y * y;
        // The glint is 45% paintwork at its centre, 0.4 of the radius up and to the left, and ends
        // at a quarter of the radius from there.
        return mix(colour * (1 - 0.3f * fromHighlight), kPaintwork, 0.45f - 7 * fromHighlight);
    });
    canvas.fill(line({centre.x + 1, centre.y - 0.72f * radius}, {centre.x + 4, centre.y - 1.1f * radius}, 2.4f),
                {0.05f, 0.03f, 0.015f});
}

void paintMug(Canvas& canvas)
{
    constexpr Rgb kGlaze = surface::kWhite * kForegroundLight;
    canvas.shadow(ellipse({432, 543}, 50, 11), 0.5f, 12);
    const Shape handle = ellipse({446, 508}, 17, 18);
    // The absolute distance less 3.5 turns the filled ellipse into a ring 7 units thick. The body,
    // painted next, covers its left part.
    canvas.fill({{420, 480}, {470, 535}, [&](Point at) { return std::abs(handle.distance(at)) - 3.5f; }},
                kGlaze * 0.55f);
    // The base and the body share the limits 380 and 444, so their shading meets without a seam.
    canvas.fill(ellipse({412, 538}, 32, 10), cylinder(kGlaze, 380, 444));
    canvas.fill(box(380, 478, 444, 539), cylinder(kGlaze, 380, 444));
    // From here each ellipse lies on the last: rim, inner wall, then the drink.
    canvas.fill(ellipse({412, 478}, 32, 9), kGlaze * 1.1f);
    canvas.fill(ellipse({412, 478}, 29, 7), kGlaze * 0.5f);
    canvas.fill(ellipse({412, 480.5f}, 26, 4.5f), {0.05f, 0.025f, 0.012f});
}

void paintChart(Canvas& canvas)
{
    constexpr Point kCorner{560, 408};
    constexpr float kPitch = 33;
    constexpr float kGap = 5;
    // The extra gap gives the right and bottom edges the same border as the left and top.
    const float right = kCorner.x + surface::kChartColumns * kPitch + kGap;
    const float bottom = kCorner.y + surface::kChartRows * kPitch + kGap;
    canvas.shadow(box(kCorner.x + 6, bottom - 22, right + 28, bottom + 7, 8), 0.5f, 14);
    canvas.layer(kSubjectDistanceMm - 70);
    canvas.fill(box(kCorner.x - 3, kCorner.y - 3, right + 3, bottom + 3, 4), surface::kBlack * 0.7f);
    for (int row = 0; row < surface::kChartRows; ++row)
        for (int column = 0; column < surface::kChartColumns; ++column) {
            const float left = kCorner.x + static_cast<float>(column) * kPitch;
            const float top = kCorner.y + static_cast<float>(row) * kPitch;
            // Patches are 28 units wide, the pitch less the gap, and are read from the chart row
            // by row.
            canvas.fill(box(left + kGap, top + kGap, left + kPitch, top + kPitch),
                        surface::kChart[row * surface::kChartColumns + column] * kForegroundLight);
        }
}

} // namespace

// The order is part of the picture: each fill covers what is there, and the shadows of the plant,
// chart, mug and fruit need the table beneath them.
Scene drawRoom(int width)
{
    Scene scene({}, width, width * 3 / 4);
    Canvas canvas(scene);
    paintWall(canvas);
    paintWindow(canvas);
    paintShelf(canvas, 128, 3);
    paintShelf(canvas, 258, 10);
    paintPerson(canvas);
    paintTable(canvas);
    paintPlant(canvas);
    paintChart(canvas);
    // The mug and the fruit set no layer of their own and would otherwise take over the chart's.
    canvas.layer(kSubjectDistanceMm - 100, 0.04f);
    paintMug(canvas);
    paintFruit(canvas, {246, 512}, 27, {0.3f, 0.42f, 0.05f});
    // Its centre is 51 units from the other's, less than the two radii together, so it covers part
    // of that fruit.
    paintFruit(canvas, {290, 538}, 29, {0.48f, 0.05f, 0.04f});
    return scene;
}

} // namespace sim::demo

/*
 * Answers questions about a photographed face at places given in face units: how bright, how high,
 * how steep and how far out. The constructor does the costly work in a fixed order: a stack of
 * four blurs, the landmarks moved from pixels to face units, then a table of guessed heights that
 * needs those landmarks, and the skin's brightness, which needs the blurs. Afterwards brightness
 * and surface interpolate in what was stored, while outline is worked out from chin and nose at
 * each call.
 */
#include "face/train/portrait.h"

namespace qv::face::train {
namespace {

// The grid has 48 nodes a side, from -0.25 to about 1.27, so it reaches past the face's box on
// each side.
constexpr int kReliefSide = 48;
constexpr float kReliefStart = -0.25f;
constexpr float kReliefCell = 1.55f / kReliefSide;

/// Smooths the rows and writes them as columns.
sim::Picture smoothedAndTransposed(const sim::Picture& in, int spacing)
{
    sim::Picture out(in.height, in.width);
    for (int y = 0; y < in.height; ++y) {
        for (int x = 0; x < in.width; ++x) {
            // Past a border the border pixel repeats. The weights 1, 4, 6, 4, 1 sum to 16 and the
            // 8 rounds, so a flat area of 255 stays (4080 + 8) / 16 = 255 and does not darken from
            // level to level.
            const auto tap = [&](int step) { return in.at(std::clamp(x + step * spacing, 0, in.width - 1), y); };
            out.at(y, x) =
                static_cast<std::uint8_t>((tap(-2) + 4 * tap(-1) + 6 * tap(0) + 4 * tap(1) + tap(2) + 8) / 16);
        }
    }
    return out;
}

// The first pass smooths the rows and lays them down as columns; the second smooths the former
// columns and turns the picture upright again.
sim::Picture blurred(const sim::Picture& picture, int spacing)
{
    return smoothedAndTransposed(smoothedAndTransposed(picture, spacing), spacing);
}

} // namespace

Landmark opposite(Landmark landmark)
{
    constexpr std::pair<Landmark, Landmark> kPairs[] = {
        {EyeL, EyeR},           {MouthL, MouthR},         {PupilL, PupilR},           {EyeOuterL, EyeOuterR},
        {EyeInnerL, EyeInnerR}, {EyeTopL, EyeTopR},       {EyeBottomL, EyeBottomR},   {BrowOuterL, BrowOuterR},
        {NoseL, NoseR},         {BrowInnerL, BrowInnerR}, {BrowMiddleL, BrowMiddleR},
    };
    for (const auto& [left, right] : kPairs)
        if (landmark == left || landmark == right)
            return landmark == left ? right : left;
    // Landmarks on the midline, such as the nose tip and the chin, have no partner and are their
    // own opposite.
    return landmark;
}

// The eyes alone fix the placement: 76 pixels between them, over 0.38 face units, make 200 pixels
// to a unit.
Portrait::Portrait(sim::Picture photo, const Landmarks& marks, float yaw)
    : toPhoto_{kLeftEye, marks[EyeL], (marks[EyeR] - marks[EyeL]) * (1 / (kRightEye.x - kLeftEye.x))}
{
    blurs_[0] = std::move(photo);
    // Each level blurs the one before with taps twice as far apart, so the softness grows quickly
    // at the same cost for each level.
    blurs_[1] = blurred(blurs_[0], 1);
    blurs_[2] = blurred(blurs_[1], 2);
    blurs_[3] = blurred(blurs_[2], 4);
    std::transform(marks.begin(), marks.end(), marks_.begin(), toPhoto_.inverse());
    // Only the size of the given yaw counts. Its sign comes from the side of the box's centre on
    // which the nose tip lies.
    yaw_ = std::copysign(yaw, marks_[NoseTip].x - kBoxCentre.x);
    buildRelief();
    measureSkin();
}

float Portrait::brightness(Vec at, float blur) const
{
    const Vec pixel = toPhoto_(at);
    // A blur of 2.5 mixes levels 2 and 3 half and half, and 3 is level 3 alone. Below 0 the level
    // stays 0 and the share turns negative, which pushes the value away from the first blur; such
    // a result may leave the range 0 to 1.
    const int level = std::clamp(static_cast<int>(blur), 0, 2);
    return mix(sample(blurs_[level], pixel), sample(blurs_[level + 1], pixel), blur - static_cast<float>(level));
}

Surface Portrait::surface(Vec at) const
{
    // Stopping just short of the last node keeps the right and lower neighbours inside the table.
    // Places beyond the grid get the values of its edge.
    const float x = std::clamp((at.x - kReliefStart) * (1 / kReliefCell), 0.0f, kReliefSide - 1.001f);
    const float y = std::clamp((at.y - kReliefStart) * (1 / kReliefCell), 0.0f, kReliefSide - 1.001f);
    const int left = static_cast<int>(x);
    const int top = static_cast<int>(y);
    const auto between = [](const Surface& a, const Surface& b, float share) {
        return Surface{mix(a.height, b.height, share), a.slope + (b.slope - a.slope) * share};
    };
    const Surface* upper = &relief_[top * kReliefSide + left];
    const Surface* lower = upper + kReliefSide;
    const float across = x - static_cast<float>(left);
    return between(between(upper[0], upper[1], across), between(lower[0], lower[1], across),
                   y - static_cast<float>(top));
}

float Portrait::headCentre() const
{
    // In a turned head the nose lies to one side of the eyes and the bulk of the skull to the other.
    return kBoxCentre.x - 0.9f * (marks_[NoseTip].x - kBoxCentre.x);
}

float Portrait::outline(Vec at) const
{
    // Down to 0.5 the centre line is that of the head; from there it drifts toward the chin, by
    // 60% of the way at the chin's height. The ellipse is centred at a height of 0.55 and reaches
    // 0.7 up but just to the chin below, so the chin has to lie lower than 0.55.
    const float towardChin = std::clamp((at.y - 0.5f) / (marks_[Chin].y - 0.5f), 0.0f, 1.0f);
    const Vec centre{mix(headCentre(), marks_[Chin].x, 0.6f * towardChin), 0.55f};
    return ((at - centre) / Vec{0.45f, at.y > centre.y ? marks_[Chin].y - centre.y : 0.7f}).length();
}

float Portrait::modelHeight(Vec at) const
{
    // The cap lets the sides fall away no further than about 0.37, however far out the place is.
    const float side = std::min(1.15f, std::abs(at.x - headCentre()) / 0.45f);
    const float rise = (at.y - 0.55f) / 0.6f;
    float height = -0.12f * side * side - 0.12f * side * side * side * side - 0.09f * rise * rise;

    const Vec tip = marks_[NoseTip];
    const float alongNose = std::clamp((at.y - 0.4f) / (tip.y - 0.4f), 0.0f, 1.0f);
    // Between 0.4 and the tip the ridge point is level with `at`, so the hill there is a
    // cross-section of the nose, which grows higher and wider downwards. Above and below, it fades
    // out within 0.13.
    const Vec ridge{mix(0.5f + 0.3f * (tip.x - 0.5f), tip.x, alongNose), mix(0.4f, tip.y, alongNose)};
    height += mix(0.025f, 0.13f, alongNose) * hill(at, ridge, {mix(0.1f, 0.18f, alongNose), 0.13f});

    for (const Landmark eye : {EyeL, EyeR}) {
        const float inward = eye == EyeL ? 1 : -1;
        // A wide socket, a smaller eyeball within it and a cheek below and outward. At the eye
        // itself the first two add up to about -0.043 + 0.02 = -0.023.
        height -= 0.045f * hill(at, marks_[eye] + Vec{0.03f * inward, 0}, {0.2f, 0.13f});
        height += 0.02f * hill(at, marks_[eye], {0.09f, 0.06f});
        height += 0.02f * hill(at, marks_[eye] + Vec{-0.03f * inward, 0.21f}, {0.18f, 0.16f});
    }
    height += 0.03f * hill(at, marks_[LipTop], {0.28f, 0.15f});
    height -= 0.02f * hill(at, marks_[LipBottom] + Vec{0, 0.04f}, {0.2f, 0.07f});
    // Both ramps must be above 0: outside the outline and low down. This drops the neck back
    // without touching the sides of the head.
    const float belowJaw = ramp(outline(at) - 1, 0.2f) * ramp(at.y - 0.85f, 0.3f);
    return height - 0.1f * belowJaw;
}

void Portrait::buildRelief()
{
    constexpr float kHalf = kReliefCell / 2;
    for (int row = 0; row < kReliefSide; ++row) {
        for (int column = 0; column < kReliefSide; ++column) {
            const Vec at = Vec{kReliefStart, kReliefStart} +
                           Vec{static_cast<float>(column), static_cast<float>(row)} * kReliefCell;
            // Heights half a cell to either side are a whole cell apart, hence the division by the
            // cell to get the rise for one face unit.
            const Vec rise{modelHeight(at + Vec{kHalf, 0}) - modelHeight(at - Vec{kHalf, 0}),
                           modelHeight(at + Vec{0, kHalf}) - modelHeight(at - Vec{0, kHalf})};
            // Nodes go in row by row, as surface() indexes them.
            relief_.push_back({modelHeight(at), rise * (1 / kReliefCell)});
        }
    }
}

void Portrait::measureSkin()
{
    constexpr Vec kBarePlaces[] = {{0.3f, 0.56f}, {0.7f, 0.56f}, {0.5f, 0.22f}, {0.38f, 0.2f}, {0.62f, 0.2f}};
    for (const Vec place : kBarePlaces)
        skin_ += brightness(place, 2) / std::size(kBarePlaces);
    // The floor keeps the brightness of the skin above zero even for a black photograph.
    skin_ = std::max(skin_, 0.05f);
}

} // namespace qv::face::train

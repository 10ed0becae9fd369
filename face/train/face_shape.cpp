/*
 * Draws a random warp in the constructor and afterwards only evaluates it. originOf runs backwards
 * from the new face to the portrait, undoing one step after another. placeOf inverts originOf
 * numerically, so landmarks follow the same warp as every other place. Both only read what the
 * three choose methods have stored.
 */
#include "face/train/face_shape.h"

namespace qv::face::train {

FaceShape::FaceShape(const Portrait& portrait, float youth, Random& random) : portrait_(portrait)
{
    chooseBuild(youth, random);
    chooseExpression(random);
    choosePose(random);
}

void FaceShape::addPair(Landmark left, Vec radii, Vec shift, Vec stretch)
{
    bumps_.push_back({portrait_[left], radii, shift, stretch});
    // The opposite side gets the sideways shift mirrored: {-0.02, 0.01} becomes {0.02, 0.01}. A
    // stretch is about the bump's own centre and stays as it is.
    bumps_.push_back({portrait_[opposite(left)], radii, {-shift.x, shift.y}, stretch});
}

void FaceShape::chooseBuild(float youth, Random& random)
{
    // A child has a short lower face, large eyes under high brows, a short nose and a small mouth.
    lowerFaceScale_ = 0.98f - 0.17f * youth + random.normal(0.05f);
    addPair(EyeL, {0.17f, 0.11f}, {}, {0.1f * youth + random.normal(0.05f), 0.25f * youth + random.normal(0.2f)});
    addPair(BrowMiddleL, {0.24f, 0.11f}, {0, -0.008f - 0.01f * youth + random.normal(0.016f)}, {});
    bumps_.push_back({portrait_[NoseTip],
                      {0.22f, 0.17f},
                      {0, -0.008f - 0.015f * youth + random.normal(0.01f)},
                      {random.normal(0.13f), 0}});
    bumps_.push_back({midpoint(portrait_[MouthL], portrait_[MouthR]),
                      {0.32f, 0.15f},
                      {0, random.normal(0.01f)},
                      {-0.15f * youth + random.normal(0.1f), 0.1f + random.normal(0.15f)}});

    const float narrowing = 0.008f - 0.02f * youth + random.normal(0.03f);
    for (const float side : {-1.0f, 1.0f})
        bumps_.push_back({{0.5f + 0.44f * side, 0.8f}, {0.28f, 0.55f}, {-side * narrowing, 0}, {}});
}

void FaceShape::chooseExpression(Random& random)
{
    if (random.chance(0.4)) {
        const float smile = uniform(random, -0.7, 1.3);
        addPair(MouthL, {0.17f, 0.17f}, Vec{-0.025f, -0.035f} * smile, {});
        addPair(EyeBottomL, {0.16f, 0.08f}, {0, -0.012f * std::max(0.0f, smile)}, {});
    }
    if (random.chance(0.2))
        addPair(BrowInnerL, {0.16f, 0.12f}, {0, random.normal(0.018f)}, {});
    if (random.chance(0.3))
        mouthOpening_ = logUniform(random, 0.02, 0.15);
    for (int grimace = 0; grimace < 3; ++grimace) {
        const Vec centre{uniform(random, 0.1, 0.9), uniform(random, 0.2, 1)};
        bumps_.push_back({centre, {0.3f, 0.3f}, {random.normal(0.016f), random.normal(0.016f)}, {}});
    }
}

void FaceShape::choosePose(Random& random)
{
    constexpr float kMaxYaw = 42;
    // The limit is on the sum with the portrait's own yaw: one already at 30 degrees is turned at
    // most 12 further.
    const float yaw = std::clamp(boundedNormal(random, 13, 27), -kMaxYaw - portrait_.yaw(), kMaxYaw - portrait_.yaw());
    const float pitch = boundedNormal(random, 13, 28);
    turnSine_ = {std::sin(yaw * kDegree), std::sin(pitch * kDegree)};
    turnCosine_ = {std::cos(yaw * kDegree), std::cos(pitch * kDegree)};
}

Vec FaceShape::beforeTurning(Vec place) const
{
    // The height that shifts a place is that of its origin, which is not known yet. The place
    // itself is the first guess, and the second round looks the height up at a better one.
    Vec origin = place;
    for (int refinement = 0; refinement < 2; ++refinement)
        origin = kBoxCentre + (place - kBoxCentre - turnSine_ * portrait_.surface(origin).height) / turnCosine_;
    return origin;
}

FaceShape::Origin FaceShape::beforeOpeningMouth(Vec place) const
{
    if (mouthOpening_ == 0)
        return {place};
    const Vec left = portrait_[MouthL];
    const Vec right = portrait_[MouthR];
    const float across = std::clamp((place.x - left.x) / (right.x - left.x), 0.0f, 1.0f);
    // Zero at the corners and beyond, 1 in the middle. A quarter of the way across it is 0.75, so
    // an opening of 0.1 gives a gap of 0.075 there.
    const float arch = 4 * across * (1 - across);
    const float parting = mix(mix(left.y, right.y, across), portrait_[LipBottomInner].y - 0.005f, arch);
    const float gap = mouthOpening_ * arch;
    const float below = place.y - parting;
    if (below <= 0)
        return {place};
    // The portrait has nothing to show inside the gap, so all of it comes from the parting line,
    // with the depth passed on beside it.
    if (below < gap)
        return {{place.x, parting}, below};
    // The lower lip drops by the gap, and the jaw further down by the whole opening.
    return {{place.x, place.y - mix(gap, mouthOpening_, std::min(1.0f, (below - gap) / 0.25f))}};
}

FaceShape::Origin FaceShape::originOf(Vec place) const
{
    // Scaling and turning must be undone first, because the bumps' centres and the mouth's
    // landmarks are portrait coordinates and would not fit a place that is still scaled or turned.
    constexpr float kBelowEyes = 0.45f;
    if (place.y > kBelowEyes)
        place.y = kBelowEyes + (place.y - kBelowEyes) / lowerFaceScale_;
    place = beforeTurning(place);
    Vec moved;
    for (const Bump& bump : bumps_)
        moved = moved + (bump.shift + bump.stretch * (place - bump.centre)) * hill(place, bump.centre, bump.radii);
    return beforeOpeningMouth(place - moved);
}

Vec FaceShape::placeOf(Landmark landmark) const
{
    // Each round corrects 0.8 of the remaining error. Where the warp is a plain shift, six rounds
    // leave 0.2^6 of it, less than a ten-thousandth.
    Vec place = portrait_[landmark];
    for (int refinement = 0; refinement < 6; ++refinement)
        place = place + (portrait_[landmark] - originOf(place).place) * 0.8f;
    return place;
}

} // namespace qv::face::train

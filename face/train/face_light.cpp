/*
 * Draws one random light for a portrait, then gives the brightness factor at any point under it.
 * All random choices fall in the constructor, so later calls are repeatable. A call shades the
 * slope of the relief, adds a highlight, dims both by cast shadows and then adds the ambient
 * light. The portrait is held by reference and must outlive the object.
 */
#include "face/train/face_light.h"

namespace qv::face::train {

FaceLight::FaceLight(const Portrait& portrait, Random& random) : portrait_(portrait)
{
    // Most light comes from above or from a side.
    const float bearing = (random.chance(0.85) ? uniform(random, -105, 105) : uniform(random, -180, 180)) * kDegree;
    const float offAxis = (random.chance(0.9) ? uniform(random, 0, 85) : uniform(random, 85, 125)) * kDegree;
    // Bearing 0 gives (0, -1), up in the image, and 90 degrees gives (1, 0).
    toward_ = {std::sin(bearing), -std::cos(bearing)};
    sideways_ = std::sin(offAxis);
    frontal_ = std::cos(offAxis);
    ambient_ = logUniform(random, 0.04, 2);
    softness_ = uniform(random, 0, 1);
    sheen_ = random.chance(0.3) ? uniform(random, 0, 0.7) : 0;
    falloff_ = {random.normal(0.35f), random.normal(0.28f)};
    if (random.chance(0.15)) {
        const float tilt = random.chance(0.5) ? random.normal(15) : uniform(random, 0, 360);
        toShadow_ = Placement::of({uniform(random, 0.25, 0.75), uniform(random, 0.25, 0.7)}, {},
                                  logUniform(random, 5, 30), tilt);
    }
}

float FaceLight::unshadowed(Vec at, float height) const
{
    float clearance = 1;
    // Compares the relief at two short steps toward the light with the height of the ray there.
    // Flat relief gives a clearance of frontal_.
    for (const float distance : {0.06f, 0.13f}) {
        const float obstacle = portrait_.surface(at + toward_ * (distance * sideways_)).height;
        clearance = std::min(clearance, (height - obstacle) / distance + frontal_);
    }
    return ramp(clearance, 0.15f + softness_);
}

float FaceLight::operator()(Vec at) const
{
    const Surface surface = portrait_.surface(at);
    const float normalZ = 1 / std::sqrt(1 + surface.slope.squaredLength());
    const float facing = normalZ * (frontal_ - sideways_ * (surface.slope.x * toward_.x + surface.slope.y * toward_.y));
    const float wrap = 0.5f * softness_;
    // Lets a broad source reach past the edge of shade: at softness 1, a facing of -0.1 still
    // gives 0.4 / 1.5, about 0.27, while 1 stays 1.
    const float diffuse = std::max(0.0f, (facing + wrap) / (1 + wrap));

    float highlight = std::max(0.0f, (facing + normalZ) / std::sqrt(2 + 2 * frontal_));
    // Five squarings raise the highlight to its 32nd power, which narrows it.
    for (int squaring = 0; squaring < 5; ++squaring)
        highlight *= highlight;

    float direct = (diffuse + sheen_ * highlight) * unshadowed(at, surface.height);
    if (toShadow_)
        direct *= ramp((*toShadow_)(at - Vec{0, surface.height}).y, 1);
    const Vec offset = (at - kBoxCentre) * falloff_;
    return std::sqrt((ambient_ + direct) / (ambient_ + 0.6f)) * std::max(0.3f, 1 + offset.x + offset.y);
}

} // namespace qv::face::train

/*
 * Gives the brightness of a portrait at any point after random changes to features, skin, mouth,
 * glasses and hair. The constructor draws all the choices, so evaluation needs no randomness. Each
 * step then alters the value that the step before it returned, from the skin outward: glasses
 * cover the face, and hair covers the glasses.
 */
#include "face/train/face_paint.h"

namespace qv::face::train {

// Keeps a pointer to a background inside `data`, which must therefore outlive the texture.
Texture::Texture(const DataSet& data, Random& random) : picture_(&data.anyBackground(random))
{
    const Vec centre{uniform(random, 0, picture_->width), uniform(random, 0, picture_->height)};
    const float pixelsPerUnit = logUniform(random, 15, 110);
    toPicture_ = Placement::of(kBoxCentre, centre, pixelsPerUnit, uniform(random, 0, 360));
}

// edge_ widens with blur, so painted edges are as soft as the picture: blur 1 gives 0.033, and a
// negative blur counts as 0.
FacePaint::FacePaint(const Portrait& portrait, const DataSet& data, float youth, float blur, Random& random)
    : portrait_(portrait), texture_(data, random), blur_(blur), edge_(0.015f + 0.018f * std::max(0.0f, blur))
{
    chooseFeatures(youth, random);
    if (random.chance(0.2))
        chooseGlasses(random);
    if (random.chance(0.5))
        chooseHair(random);
}

void FacePaint::chooseFeatures(float youth, Random& random)
{
    const auto sometimes = [&](double chance, double low, double high) {
        return random.chance(chance) ? uniform(random, low, high) : 0;
    };
    // A child is always smoothed to some degree, mostly has its brows faded, and never gets a
    // beard.
    const bool child = youth > 0.4f;
    smoothing_ = sometimes(child ? 1 : 0.3, 0.2, 0.85);
    browFading_ = child ? sometimes(0.85, 0.3, 1) : sometimes(0.4, -0.8, 0.6);
    eyeShadow_ = sometimes(0.3, 0.1, 0.5);
    eyelids_ = sometimes(0.1, 0.4, 1);
    lipstick_ = sometimes(0.25, 0.1, 0.45);
    beard_ = sometimes(child ? 0 : 0.12, 0.15, 0.7);
    teethDepth_ = sometimes(0.65, 0.02, 0.05);
    // 1 leaves the skin as it is; a darkened one gets 0.2 to 0.75.
    skinScale_ = 1 - sometimes(0.3, 0.25, 0.8);
}

void FacePaint::chooseGlasses(Random& random)
{
    glasses_.radii = {uniform(random, 0.135, 0.17), uniform(random, 0.07, 0.125)};
    glasses_.drop = uniform(random, 0.005, 0.03);
    glasses_.rimWidth = uniform(random, 0.008, 0.045);
    glasses_.rimShade = random.chance(0.85) ? uniform(random, 0.02, 0.25) : uniform(random, 0.5, 1);
    glasses_.reflection = logUniform(random, 0.05, 0.8);
    glasses_.tint = random.chance(0.3) ? uniform(random, 0.5, 1) : uniform(random, -0.1, 0.2);
}

void FacePaint::chooseHair(Random& random)
{
    Hair& hair = hair_.emplace();
    hair.shade = portrait_.skin() * (random.chance(0.7) ? uniform(random, 0.08, 0.5) : uniform(random, 0.5, 1.3));
    hair.sides = random.chance(0.65) ? uniform(random, 0.7, 1.05) : 2;
    hair.fringe = random.chance(0.55) ? uniform(random, 0.1, 0.37) : uniform(random, -0.15, 0.08);
    hair.slant = random.normal(0.3f);
    hair.arch = uniform(random, 0, 1.3);
}

float FacePaint::withFeatures(float value, Vec at) const
{
    const Portrait& face = portrait_;
    const float skin = face.skin();
    const auto pair = [&](Landmark left, Vec radii) {
        return hill(at, face[left], radii) + hill(at, face[opposite(left)], radii);
    };
    const Vec mouth = midpoint(face[LipTop], face[LipBottom]);
    const float lipHeight = face[LipBottom].y - face[LipTop].y;
    // The masks are capped at 1 because they are used as weights and as 1 - mask, which must not
    // turn negative.
    const float lips = std::min(1.0f, 2 * hill(at, mouth, {0.21f, 0.6f * lipHeight + 0.02f}));
    const float eyes = std::min(1.0f, 1.5f * pair(EyeL, {0.13f, 0.06f}));
    const float brows = std::min(1.0f, 1.5f * pair(BrowMiddleL, {0.22f, 0.085f}));

    if (smoothing_ > 0) {
        const float nose = hill(at, face[NoseBase], {0.16f, 0.08f});
        // Smooths only inside the outline and away from eyes, lips and brows; the nose base is
        // spared in part, by at most 0.6 of its mask.
        const float bare = ramp(0.8f - face.outline(at), 0.2f) * (1 - std::max({eyes, lips, brows, 0.6f * nose}));
        value = mix(value, mix(face.brightness(at, 2), skin, 0.5f), smoothing_ * bare);
    }
    // A negative browFading_ moves away from the skin and darkens the brow: at a weight of -0.5,
    // 0.4 against a skin of 0.6 becomes 0.3.
    if (value < skin)
        value = std::max(0.0f, mix(value, skin, browFading_ * brows * (1 - eyes)));
    if (eyelids_ > 0)
        value = mix(value, 0.8f * skin, eyelids_ * pair(EyeTopL, {0.14f, 0.055f}));
    if (value < skin)
        value *= (1 - eyeShadow_ * eyes) * (1 - lipstick_ * lips);
    if (beard_ > 0) {
        // The beard starts just below the nose and climbs the cheeks: at 0.4 beside the mouth's
        // centre its line is 0.12 higher.
        const float line = face[NoseBase].y + 0.02f - 1.2f * std::max(0.0f, std::abs(at.x - mouth.x) - 0.3f);
        value *= 1 - beard_ * ramp(at.y - line, 0.07f) * (1 - lips) * ramp(1.05f - face.outline(at), 0.1f);
    }
    return value;
}

float FacePaint::withComplexion(float value, Vec at) const
{
    if (skinScale_ == 1)
        return value;
    // Darker skin leaves the whites of the eyes, the teeth, the sheen and the darkest parts as they were.
    const float skin = portrait_.skin();
    const float whites = hill(at, portrait_[EyeL], {0.1f, 0.035f}) + hill(at, portrait_[EyeR], {0.1f, 0.035f}) +
                         hill(at, midpoint(portrait_[LipTopInner], portrait_[LipBottomInner]), {0.16f, 0.035f});
    const float darkest = 0.2f * skin;
    // With skin 0.6 and skinScale_ 0.5, darkest is 0.12 and a value of 0.6 becomes 0.36. A value
    // of 0.7 becomes 0.46, since its excess over the skin is added back whole.
    const float darkened = value < darkest ? value : mix(darkest, std::min(value, skin), skinScale_);
    return mix(darkened + std::max(0.0f, value - skin), value, std::min(1.0f, whites));
}

float FacePaint::withOpenMouth(float value, float intoMouth) const
{
    // The inside starts slightly brighter than skin, as teeth, and darkens to 0.2 of it past
    // teethDepth_. It covers the face fully from half an edge_ inward.
    const float inside = portrait_.skin() * mix(1.05f, 0.2f, ramp(intoMouth - teethDepth_, edge_));
    return mix(value, inside, std::min(1.0f, 2 * intoMouth / edge_));
}

float FacePaint::withGlasses(float value, Vec at) const
{
    // chooseGlasses draws a width of at least 0.008, so 0 means no glasses.
    if (glasses_.rimWidth == 0)
        return value;
    const Vec centre = (at.x < 0.5f ? kLeftEye : kRightEye) + Vec{0, glasses_.drop};
    const Vec offset = (at - centre) / glasses_.radii;
    // This fourth-power norm bulges into the corners. At an offset of (0.8, 0.8) it gives 0.95
    // against a length of 1.13, and the mix below gives about 1, so the rim runs near there.
    const float squarish = std::sqrt((offset * offset).length());
    const float outsideLens = (mix(offset.length(), squarish, 0.7f) - 1) * glasses_.radii.y;
    // The bridge and arms are one level line outside the lenses. The 1 stands for a distance too
    // large to draw a rim.
    const float offBridgeAndArms = outsideLens > 0 && std::abs(at.x - 0.5f) < 0.47f ? std::abs(at.y - 0.385f) : 1;
    const float rim = ramp(glasses_.rimWidth / 2 - std::min(std::abs(outsideLens), offBridgeAndArms), edge_);
    value = mix(value, glasses_.reflection * texture_(at), glasses_.tint * ramp(-outsideLens, edge_));
    return mix(value, glasses_.rimShade, rim);
}

float FacePaint::withHair(float value, Vec at) const
{
    if (!hair_)
        return value;
    const float across = at.x - 0.5f;
    // Sampling the texture five times as densely across as down stretches its pattern into upright
    // strands.
    const float strands = 2 * texture_({2.5f * at.x, 0.5f * at.y}) - 0.9f;
    // Hair lies above this line. A larger arch brings it lower at the sides: an arch of 1 adds
    // 0.25 at 0.5 from the middle.
    const float hairline = hair_->fringe + hair_->slant * across + hair_->arch * across * across + 0.1f * strands;
    const float beside = ramp(portrait_.outline(at) - hair_->sides + 0.1f * strands, 0.04f + 2 * edge_) *
                         ramp(std::abs(across) - 0.25f, 0.1f);
    return mix(value, hair_->shade * (1 + 0.8f * strands), std::max(ramp(hairline - at.y, 0.02f + edge_), beside));
}

float FacePaint::operator()(Vec at, float intoMouth) const
{
    float value = portrait_.brightness(at, blur_);
    value = withFeatures(value, at);
    // Must follow withFeatures, which compares the value with the portrait's own skin, before any
    // darkening.
    value = withComplexion(value, at);
    value = withOpenMouth(value, intoMouth);
    value = withGlasses(value, at);
    return withHair(value, at);
}

} // namespace qv::face::train

/*
 * Shades a new face place by place, by tracing each place back to the portrait it was made from.
 * The constructor draws the random choices once; after that a face gives the same answer for the
 * same place, and the camera's noise is added separately. A place goes from the new box through
 * the mirror and the shape to the portrait, and landmarks take the same way in reverse. The
 * portrait is held by reference, so it must outlive the face.
 */
#include "face/train/varied_face.h"

namespace qv::face::train {

VariedFace::VariedFace(const Portrait& portrait, float blur, const DataSet& data, Random& random)
    : VariedFace(portrait, blur, random.chance(0.35) ? uniform(random, 0.1, 1) : 0, data, random)
{
}

VariedFace::VariedFace(const Portrait& portrait, float blur, float youth, const DataSet& data, Random& random)
    : portrait_(portrait), blur_(blur), shape_(portrait, youth, random), mirrored_(random.chance(0.5))
{
    fitBox();
    if (random.chance(0.9))
        paint_.emplace(portrait, data, youth, blur, random);
    if (random.chance(0.8))
        light_.emplace(portrait, random);
    if (random.chance(0.3))
        dapple_.emplace(data, random);
    if (random.chance(0.7)) {
        background_.emplace(data, random);
        backgroundStart_ = uniform(random, 0.95, 1.4);
        backgroundGain_ = logUniform(random, 0.4, 2);
    }
    if (random.chance(0.25)) {
        // A point 0.2 to 0.65 from the middle of the box, in a random direction.
        const Vec centre = Placement::of({}, kBoxCentre, 1, uniform(random, 0, 360))({uniform(random, 0.2, 0.65), 0});
        occluder_ = Patch{Texture(data, random), centre, {uniform(random, 0.08, 0.35), uniform(random, 0.08, 0.35)}};
    }
}

void VariedFace::fitBox()
{
    // The eyes alone would give a turned face too small a box, so the mouth has a say in its size and place.
    constexpr float kEyesToMouth = 0.39f;
    const Vec left = shape_.placeOf(EyeL);
    const Vec right = shape_.placeOf(EyeR);
    const Vec eyes = midpoint(left, right);
    const Vec mouth = midpoint(shape_.placeOf(MouthL), shape_.placeOf(MouthR));
    // The mean of two estimates. If a turn halves the distance between the eyes but leaves the
    // mouth 0.39 below them, the side is (0.5 + 1) / 2 = 0.75 instead of 0.5.
    const float side =
        mix((right - left).length() / (kRightEye.x - kLeftEye.x), (mouth - eyes).length() / kEyesToMouth, 0.5f);
    // The anchor is a third of the way from the eyes to the mouth, at a height of 0.54 in the box.
    toShape_ = Placement::of({0.5f, kLeftEye.y + kEyesToMouth / 3}, eyes + (mouth - eyes) * (1.0f / 3), side, 0);
}

VariedFace::Shade VariedFace::operator()(Vec place) const
{
    // From here on, `at` is on the portrait and `place` in the new box. Outline, paint and light
    // follow the face; the patch, the dapple and the background do not.
    const auto [at, intoMouth] = shape_.originOf(toShape_(flipped(place)));
    const float outline = portrait_.outline(at);
    float value = paint_ ? (*paint_)(at, intoMouth) : portrait_.brightness(at, blur_);
    if (occluder_) {
        const float inside = 1 - ((place - occluder_->centre) / occluder_->radii).length();
        value = mix(value, occluder_->texture(place), ramp(inside, 0.15f));
    }
    // Light and dapple come after the patch, so they fall on it too. The background comes last and
    // keeps its own brightness.
    if (light_)
        value *= (*light_)(at);
    if (dapple_)
        value *= 0.65f + 0.7f * (*dapple_)(place * 0.4f);
    if (background_ && outline > 0.95f)
        value = mix(value, backgroundGain_ * (*background_)(place), ramp(outline - backgroundStart_, 0.08f));
    return {value, outline};
}

Vec VariedFace::operator[](Landmark landmark) const
{
    // A mirrored face swaps left and right, so the opposite landmark is looked up and its place
    // flipped. EyeL thus stays on the left of the picture.
    return flipped(toShape_.inverse()(shape_.placeOf(mirrored_ ? opposite(landmark) : landmark)));
}

float blurOfSize(float side)
{
    // 75 pixels give 0 and half of that 1.3. The limits are reached at about 26 pixels and 103
    // pixels.
    return std::clamp(1.3f * std::log2(75 / side), -0.6f, 2.0f);
}

Camera::Camera(float subject, Random& random)
{
    const float level = random.chance(0.75) ? uniform(random, 0.35, 0.8) : uniform(random, 0.1, 0.95);
    glare_ = level * (random.chance(0.25) ? uniform(random, 0, 0.6) : uniform(random, -0.3, 0.1));
    // Solved so that the subject comes out at `level`: with a level of 0.6, a glare of 0.06 and a
    // subject of 0.4, the gain is 1.35. The floor bounds the gain for a very dark subject.
    gain_ = (level - glare_) / std::max(subject, 0.03f);
    bend_ = uniform(random, -0.5, 0.5);
    // Noise grows with the root of the light that is not glare. Glare is at most 0.6 of the level,
    // so the root's argument stays positive.
    noise_ = logUniform(random, 0.3, 10) * std::sqrt(level - std::max(0.0f, glare_));
}

Camera cameraFor(const VariedFace& face, Random& random)
{
    float sum = 0;
    for (const Vec place : {Vec{0.3f, 0.57f}, Vec{0.7f, 0.57f}, Vec{0.5f, 0.3f}, Vec{0.5f, 0.55f}})
        sum += face(place).brightness;
    return {sum / 4, random};
}

sim::Picture photograph(const VariedFace& face, int side, const Placement& toFace, Random& random)
{
    // One camera serves the whole picture, and it sees the face as already painted, lit and
    // covered.
    const Camera camera = cameraFor(face, random);
    sim::Picture picture(side, side);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            picture.at(x, y) = camera(face(toFace({static_cast<float>(x), static_cast<float>(y)})).brightness, random);
    return picture;
}

} // namespace qv::face::train

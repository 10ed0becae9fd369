/*
 * Paints a synthetic eye, and the skin details around it, into a colour picture. Each shape is a
 * test on a point, made at 4 x 4 places in a pixel, and the share that passes sets the blend with
 * what is already there. Calls therefore layer up: start from skinPicture() or another
 * three-channel picture, and whatever is drawn later lies on top.
 */
#include "sim/drawing/eye.h"

#include "sim/support/random.h"

#include <algorithm>
#include <cmath>

namespace sim {
namespace {

constexpr DrawnEye::Colour kWhite{236, 232, 228};
constexpr DrawnEye::Colour kGlint{250, 250, 250};
constexpr int kSamplesAcross = 4;

/// Nothing on the lids, which are two parabolas that just cover the iris's top and bottom.
std::optional<DrawnEye::Colour> colourAt(const DrawnEye& eye, float x, float y)
{
    // Runs from -1 at one corner to 1 at the other. With a pupil radius of 10 the iris's is 18,
    // and the lids stand 16.2 from the eye's middle at the centre. Beyond the corners the bound
    // turns negative, so no point there passes and the width needs no test of its own.
    const float towardCorner = (x - eye.x) / eye.halfWidth();
    if (std::abs(y - eye.y) > 0.9f * eye.irisRadius() * (1 - towardCorner * towardCorner))
        return std::nullopt;
    const auto within = [&](float centreX, float centreY, float radius) {
        return (x - centreX) * (x - centreX) + (y - centreY) * (y - centreY) <= radius * radius;
    };
    // The tests go from front to back: the glint lies on the pupil, and the pupil on the iris.
    if (eye.glint && within(eye.glintX(), eye.glintY(), eye.glintRadius()))
        return kGlint;
    if (within(eye.x, eye.y, eye.pupilRadius))
        return eye.pupil;
    return within(eye.x, eye.y, eye.irisRadius()) ? eye.iris : kWhite;
}

void paintPixel(Picture& picture, const DrawnEye& eye, int x, int y)
{
    constexpr int kSamples = kSamplesAcross * kSamplesAcross;
    // Gives -0.375, -0.125, 0.125 and 0.375, spread evenly about the pixel's centre, which lies on
    // whole coordinates.
    const auto offset = [](int index) { return (index + 0.5f) / kSamplesAcross - 0.5f; };
    std::array<int, 3> sum{};
    for (int sample = 0; sample < kSamples; ++sample) {
        const auto colour = colourAt(eye, x + offset(sample % kSamplesAcross), y + offset(sample / kSamplesAcross));
        for (int channel = 0; channel < 3; ++channel)
            sum[channel] += colour ? (*colour)[channel] : picture.at(x, y, channel);
    }
    // Written only once all samples are summed, since samples on the lids read the old value.
    // Adding 8 rounds the result: 4 white samples of 236 over skin of 224 give (944 + 2688 + 8) /
    // 16 = 227.
    for (int channel = 0; channel < 3; ++channel)
        picture.at(x, y, channel) = static_cast<std::uint8_t>((sum[channel] + kSamples / 2) / kSamples);
}

/// Paints `colour` over the share of each pixel of the box whose 4 x 4 samples fall `inside`.
template <class Inside>
void paintWhere(Picture& picture, float left, float top, float right, float bottom, const Inside& inside,
                DrawnEye::Colour colour)
{
    constexpr int kSamples = kSamplesAcross * kSamplesAcross;
    const auto at = [](int index) { return (index + 0.5f) / kSamplesAcross - 0.5f; };
    // A box wholly outside the picture leaves the last row or column before the first, and nothing
    // is painted.
    const int firstRow = std::max(static_cast<int>(top), 0);
    const int lastRow = std::min(static_cast<int>(bottom) + 1, picture.height - 1);
    const int firstColumn = std::max(static_cast<int>(left) - 1, 0);
    const int lastColumn = std::min(static_cast<int>(right) + 1, picture.width - 1);
    for (int y = firstRow; y <= lastRow; ++y) {
        for (int x = firstColumn; x <= lastColumn; ++x) {
            int covered = 0;
            for (int sample = 0; sample < kSamples; ++sample)
                covered += inside(x + at(sample % kSamplesAcross), y + at(sample / kSamplesAcross));
            for (int channel = 0; channel < 3; ++channel)
                picture.at(x, y, channel) = static_cast<std::uint8_t>(
                    (colour[channel] * covered + picture.at(x, y, channel) * (kSamples - covered) + kSamples / 2) /
                    kSamples);
        }
    }
}

} // namespace

Picture skinPicture(int width, int height, DrawnEye::Colour skin)
{
    Picture picture(width, height, 3);
    // copy() returns the place after the three bytes it wrote; the loop meets end() exactly
    // because the picture has three channels.
    for (auto pixel = picture.pixels.begin(); pixel != picture.pixels.end();)
        pixel = std::ranges::copy(skin, pixel).out;
    return picture;
}

void drawEye(Picture& picture, const DrawnEye& eye)
{
    const int left = std::max(static_cast<int>(eye.x - eye.halfWidth()) - 1, 0);
    const int right = std::min(static_cast<int>(eye.x + eye.halfWidth()) + 1, picture.width - 1);
    const int top = std::max(static_cast<int>(eye.y - eye.irisRadius()) - 1, 0);
    const int bottom = std::min(static_cast<int>(eye.y + eye.irisRadius()) + 1, picture.height - 1);
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x)
            paintPixel(picture, eye, x, y);
}

void drawLowerLidBand(Picture& picture, const DrawnEye& eye, float offset, float depth, DrawnEye::Colour colour)
{
    // Beyond the corners the lid is put at the picture's height, below every sample, so with an
    // offset of zero or more the band stops at the corners.
    const auto lidAt = [&](float x) {
        const float towardCorner = (x - eye.x) / eye.halfWidth();
        return std::abs(towardCorner) > 1 ? picture.height
                                          : eye.y + 0.9f * eye.irisRadius() * (1 - towardCorner * towardCorner);
    };
    const auto inBand = [&](float x, float y) { return y >= lidAt(x) + offset && y < lidAt(x) + offset + depth; };
    paintWhere(picture, eye.x - eye.halfWidth(), eye.y + offset, eye.x + eye.halfWidth(),
               eye.y + 0.9f * eye.irisRadius() + offset + depth, inBand, colour);
}

void drawInnerCorner(Picture& picture, const DrawnEye& eye, float reach, DrawnEye::Colour colour)
{
    const float corner = eye.x - eye.halfWidth();
    const float halfHeight = 0.5f * eye.irisRadius();
    const auto inside = [&](float x, float y) {
        const float across = (x - corner) / reach;
        const float down = (y - eye.y) / halfHeight;
        return across * across + down * down <= 1;
    };
    paintWhere(picture, corner - reach, eye.y - halfHeight, corner + reach, eye.y + halfHeight, inside, colour);
}

void drawUpperLidCrease(Picture& picture, const DrawnEye& eye, float gap, float width, DrawnEye::Colour colour)
{
    constexpr float kSlope = 0.4f; // rising towards the inner corner, on the left
    const float lowerEdge = eye.y - eye.irisRadius() - gap;
    // With a half width of 39.6 the edge ends 15.84 higher at the inner corner and as much lower
    // at the outer one, so the box below is extended by this much both ways.
    const float rise = kSlope * eye.halfWidth();
    const auto inside = [&](float x, float y) {
        const float edge = lowerEdge + kSlope * (x - eye.x);
        return std::abs(x - eye.x) <= eye.halfWidth() && y <= edge && y > edge - width;
    };
    paintWhere(picture, eye.x - eye.halfWidth(), lowerEdge - rise - width, eye.x + eye.halfWidth(), lowerEdge + rise,
               inside, colour);
}

void addNoise(Picture& picture, float sigma, std::uint64_t seed)
{
    Random random(seed);
    // Adding 0.5 makes the cast round, and clamping first keeps it in range: 250 with noise of
    // 10.2 becomes 255 and doesn't wrap.
    for (std::uint8_t& level : picture.pixels)
        level = static_cast<std::uint8_t>(std::clamp(level + random.normal(sigma) + 0.5f, 0.0f, 255.0f));
}

} // namespace sim

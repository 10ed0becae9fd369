/*
 * Paints a shaded head and shoulders by evaluating formulas at each pixel, without any stored
 * image. drawFace() turns a pixel's offset from the face's centre into figure units, undoing roll
 * and scale, and a Painter lays body, hair, ears, skin and features over the colour already there.
 * Shapes use the distance from the middle line, so one half serves for both, while the signed x
 * brings in the light. inPicture() goes the other way, so the eye and mouth positions a caller
 * asks for match what is painted.
 */
#include "sim/drawing/face.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace sim {
namespace {

// The figure is drawn in units of the box's side, from the box's centre. It is symmetrical but for the light.
using Place = DrawnFace::Place;
constexpr Place kEye{0.19f, -0.09f};
constexpr Place kMouth{0, 0.3f};
constexpr float kIrisRadius = 0.038f;
// The figure reaches at most about 1.15 to the side and 1.5 down, which is 1.89 from the centre,
// so a square of this radius holds it at any roll.
constexpr float kFigureRadius = 1.9f;

struct Paint {
    float red;
    float green;
    float blue;

    Paint(float r, float g, float b) : red(r), green(g), blue(b) {}
    Paint(const DrawnFace::Colour& colour) : Paint(colour[0], colour[1], colour[2]) {}

    Paint operator*(float factor) const { return {red * factor, green * factor, blue * factor}; }

    void cover(const Paint& over, float share)
    {
        *this = {red + (over.red - red) * share, green + (over.green - green) * share,
                 blue + (over.blue - blue) * share};
    }
};

float square(float value)
{
    return value * value;
}

/// Rises from 0 to 1 over `width`, centred on a `value` of 0.
float ramp(float value, float width)
{
    return std::clamp(value / width + 0.5f, 0.0f, 1.0f);
}

/// Paints one pixel, from the back to the front.
class Painter {
public:
    Painter(const DrawnFace& face, Place at)
        : face_(face), signedX_(at.x), x_(std::abs(at.x)), y_(at.y), pixel_(1 / face.side)
    {
    }

    void paint(Paint& paint) const
    {
        paintBody(paint);
        // Hair, ears and head all lie within these bounds, so beyond them only the body is left to
        // paint.
        if (x_ > 0.6f || y_ > 0.7f || y_ < -0.9f)
            return;
        paint.cover(Paint(face_.hair) * hairSheen(), ellipse({0, -0.24f}, 0.53f, 0.62f));
        paint.cover(Paint(face_.skin) * (0.78f - 0.25f * hill({0.465f, 0.03f}, 0.035f, 0.08f)),
                    ellipse({0.45f, 0.03f}, 0.06f, 0.125f));
        // The features go onto a skin colour of their own, which then covers the background in one
        // step, so the head's soft edge is blended a single time.
        if (const float share = head(); share > 0) {
            Paint skin = Paint(face_.skin) * skinShade();
            skin.cover({214, 120, 112}, 0.16f * hill({0.26f, 0.12f}, 0.17f, 0.14f));
            paintEye(skin);
            paintBrow(skin);
            paintMouth(skin);
            const float hairline = -0.5f + 1.1f * square(signedX_ - 0.06f) + 2.5f * square(square(x_));
            skin.cover(Paint(face_.hair) * hairSheen(), ramp(hairline - y_, 0.03f + pixel_));
            paint.cover(skin, share);
        }
    }

private:
    /// The share of the pixel inside.
    float ellipse(Place centre, float width, float height) const
    {
        // Scales the ellipse to a unit circle. (1 - radius) times the shorter half-axis stands for
        // the distance to the edge, and is exact along that axis; ramp() turns it into a soft edge
        // one pixel wide.
        const float radius = std::sqrt(square((x_ - centre.x) / width) + square((y_ - centre.y) / height));
        return ramp((1 - radius) * std::min(width, height), pixel_);
    }

    /// 1 at the centre, fading smoothly to 0 on the ellipse.
    float hill(Place centre, float width, float height) const
    {
        // Squaring makes the slope vanish at the rim, so the shading shows no edge there; halfway
        // out the value is 0.75 squared, 0.5625.
        return square(std::max(0.0f, 1 - square((x_ - centre.x) / width) - square((y_ - centre.y) / height)));
    }

    // The half-width narrows from 0.44 at a y of 0.15 to 0.38 at 0.65, which tapers the jaw.
    float head() const { return ellipse({0, -0.04f}, 0.44f - 0.06f * ramp(y_ - 0.4f, 0.5f), 0.66f); }

    float hairSheen() const
    {
        return 0.85f + 0.6f * hill({0.15f, -0.65f}, 0.5f, 0.22f) +
               0.08f * std::sin(70 * (signedX_ + 0.6f * signedX_ * y_));
    }

    void paintBody(Paint& paint) const
    {
        if (y_ < 0.3f)
            return;
        const float shoulders = ellipse({0, 1.45f}, 1.1f, 0.68f) * ramp(1.5f - y_, pixel_);
        paint.cover(Paint(face_.shirt) * (1.05f - 0.25f * square(x_) - 0.1f * signedX_), shoulders);
        const float underChin = 0.3f * hill({0, 0.58f}, 0.45f, 0.25f);
        paint.cover(Paint(face_.skin) * (0.86f - underChin - 1.5f * square(x_)), ellipse({0, 0.62f}, 0.28f, 0.38f));
    }

    /// Lit from above and a little from the left.
    float skinShade() const
    {
        const float roundness =
            1.0f - 0.9f * square(x_) - 3.5f * square(square(x_)) - 0.2f * square(y_ + 0.1f) - 0.08f * signedX_;
        const float forehead = 0.06f * hill({0, -0.32f}, 0.3f, 0.18f);
        const float socket =
            -0.24f * hill({0.17f, -0.105f}, 0.17f, 0.1f) - 0.08f * hill({0.18f, -0.035f}, 0.11f, 0.03f);
        const float cheek = 0.08f * hill({0.22f, 0.06f}, 0.15f, 0.12f);
        const float nose = 0.1f * hill({0, 0.02f}, 0.055f, 0.2f) - 0.12f * hill({0.075f, 0.03f}, 0.05f, 0.15f) -
                           0.2f * hill({0.11f, 0.15f}, 0.035f, 0.055f) - 0.25f * hill({0, 0.185f}, 0.13f, 0.04f) -
                           0.5f * hill({0.052f, 0.167f}, 0.036f, 0.02f);
        // The centre moves outwards with y, from 0.17 at 0.22 to 0.222 at 0.3, so the hill becomes
        // a slanting crease.
        const float fold = -0.1f * hill({0.17f + 0.65f * (y_ - 0.22f), 0.22f}, 0.04f, 0.12f);
        const float chin = -0.18f * hill({0, 0.41f}, 0.14f, 0.045f) + 0.06f * hill({0, 0.5f}, 0.14f, 0.08f);
        return roundness * (1 + forehead + socket + cheek + nose + fold + chin);
    }

    void paintEye(Paint& paint) const
    {
        // 1 at the eye's centre and 0 at its corners, 0.088 away, where the lids meet. The limit
        // of -0.3 lies past -0.25, where `ends` below has faded to 0, so the lash line isn't cut
        // short.
        const float arch = 1 - square((x_ - kEye.x) / 0.088f);
        if (arch < -0.3f || std::abs(y_ - kEye.y) > 0.1f)
            return;
        const float upperLid = kEye.y + 0.003f - 0.036f * arch;
        const float lowerLid = kEye.y + 0.003f + 0.028f * arch;
        const float iris = kIrisRadius;
        const float pupil = iris * face_.pupilShare;

        Paint eye = Paint(226, 218, 212) * (0.62f + 0.33f * arch);
        eye.cover(Paint(face_.iris) * (0.7f + 0.5f * hill(kEye, 1.3f * iris, 1.3f * iris)), ellipse(kEye, iris, iris));
        eye.cover(face_.pupil, ellipse(kEye, pupil, pupil));
        // x_ is mirrored but the light isn't: the shift changes sign with the side, so the glint
        // falls to the left of both pupils, at a signed x of -0.198 and 0.182.
        const Place glint{kEye.x + (signedX_ < 0 ? 0.008f : -0.008f), kEye.y - 0.009f};
        // Below a side of 125 a pixel is wider than 0.008 and the glint is dimmed to match, by a
        // factor of 0.48 at a side of 60.
        eye.cover({250, 250, 250}, 0.9f * ellipse(glint, 0.005f, 0.005f) * std::min(1.0f, 0.008f / pixel_));
        paint.cover(eye, ramp(std::min(y_ - upperLid, lowerLid - y_), pixel_));

        const float ends = ramp(arch + 0.1f, 0.3f);
        paint.cover(Paint(face_.hair) * 0.5f, ends * ramp(0.007f - std::abs(y_ - upperLid + 0.004f), pixel_));
        paint.cover(paint * 0.78f, ends * ramp(0.005f - std::abs(y_ - upperLid + 0.026f), pixel_ + 0.008f));
    }

    void paintBrow(Paint& paint) const
    {
        const float along = (x_ - 0.215f) / 0.135f;
        const float middle = -0.197f + 0.022f * square(along - 0.1f);
        const float halfHeight = 0.017f - 0.006f * along;
        const float share =
            ramp(halfHeight - std::abs(y_ - middle), 0.014f + pixel_) * ramp(1 - std::abs(along), 0.25f);
        paint.cover(face_.hair, 0.85f * share);
    }

    void paintMouth(Paint& paint) const
    {
        const float arch = 1 - square(x_ / 0.165f);
        if (arch < -0.2f)
            return;
        // y grows downwards, so a parting at 0.312 in the middle and 0.295 at the corners turns
        // the mouth up.
        const float parting = kMouth.y - 0.005f + 0.017f * arch;
        // With its centre at y_ this hill depends on x alone, and it notches the upper lip at the
        // middle line.
        const float top = parting - 0.04f * arch + 0.01f * hill({0, y_}, 0.035f, 1);
        const float bottom = parting + 0.055f * arch;
        Paint lips = face_.skin;
        lips.cover({170, 70, 76}, 0.65f);
        lips = lips * (y_ < parting ? 0.82f : 0.98f + 0.16f * hill({0, parting + 0.028f}, 0.1f, 0.022f));
        paint.cover(lips, ramp(std::min(y_ - top, bottom - y_), 0.008f + pixel_));
        paint.cover({78, 34, 34},
                    0.9f * ramp(arch + 0.08f, 0.2f) * ramp(0.005f - std::abs(y_ - parting), 0.004f + pixel_));
    }

    const DrawnFace& face_;
    float signedX_;
    float x_; ///< from the middle line
    float y_;
    float pixel_; ///< its width
};

/// Turns and scales offsets.
struct Turn {
    float cos;
    float sin;

    Turn(float degrees, float scale)
        : cos(scale * std::cos(degrees * std::numbers::pi_v<float> / 180)),
          sin(scale * std::sin(degrees * std::numbers::pi_v<float> / 180))
    {
    }

    // As y points down, a positive angle turns counter-clockwise on screen: at 90 degrees and a
    // scale of 1, (1, 0) becomes (0, -1), which is up.
    Place operator()(float x, float y) const { return {cos * x + sin * y, cos * y - sin * x}; }
};

Place inPicture(const DrawnFace& face, float x, float y)
{
    const Place offset = Turn(face.roll, face.side)(x, y);
    return {face.centre.x + offset.x, face.centre.y + offset.y};
}

std::uint8_t byteOf(float value)
{
    return static_cast<std::uint8_t>(std::clamp(value + 0.5f, 0.0f, 255.0f));
}

void paintPixel(std::uint8_t* pixel, int channels, const Painter& painter)
{
    Paint paint = channels == 1 ? Paint(pixel[0], pixel[0], pixel[0]) : Paint(pixel[0], pixel[1], pixel[2]);
    painter.paint(paint);
    if (channels == 1) {
        // The weights add up to 1, so a grey pixel that no layer covers keeps its value.
        pixel[0] = byteOf(0.299f * paint.red + 0.587f * paint.green + 0.114f * paint.blue);
        return;
    }
    pixel[0] = byteOf(paint.red);
    pixel[1] = byteOf(paint.green);
    pixel[2] = byteOf(paint.blue);
}

} // namespace

Place DrawnFace::leftEye() const
{
    return inPicture(*this, -kEye.x, kEye.y);
}

Place DrawnFace::rightEye() const
{
    return inPicture(*this, kEye.x, kEye.y);
}

Place DrawnFace::mouth() const
{
    return inPicture(*this, kMouth.x, kMouth.y);
}

float DrawnFace::pupilRadius() const
{
    return side * kIrisRadius * pupilShare;
}

void drawFace(Picture& picture, const DrawnFace& face)
{
    // Clamped before the cast; a figure wholly off the picture gives equal edges and so an empty
    // loop.
    const auto edge = [&](float centre, float direction, int count) {
        return static_cast<int>(
            std::clamp(centre + direction * kFigureRadius * face.side, 0.0f, static_cast<float>(count)));
    };
    // The inverse of the turn in inPicture(): the angle negated, the scale inverted. It needs a
    // side above zero.
    const Turn toFigure(-face.roll, 1 / face.side);
    const int left = edge(face.centre.x, -1, picture.width);
    const int right = edge(face.centre.x, 1, picture.width);
    for (int y = edge(face.centre.y, -1, picture.height); y < edge(face.centre.y, 1, picture.height); ++y) {
        for (int x = left; x < right; ++x) {
            const Place at = toFigure(static_cast<float>(x) - face.centre.x, static_cast<float>(y) - face.centre.y);
            if (std::abs(at.x) < (at.y < 0.7f ? 0.6f : 1.15f) && at.y > -0.9f)
                paintPixel(&picture.at(x, y), picture.channels, Painter(face, at));
        }
    }
}

} // namespace sim

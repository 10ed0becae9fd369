// The portraits are tame and real scenes are not. This makes an everyday face of a portrait: mirrored, reshaped,
// painted, lit anew, partly hidden and set before another background.
#pragma once

#include "face/train/face_light.h"
#include "face/train/face_paint.h"
#include "face/train/face_shape.h"

namespace qv::face::train {

/// Every place is in the face units of the new face's own box.
class VariedFace {
public:
    /// The portrait as it is. `blur` is as for Portrait::brightness.
    VariedFace(const Portrait& portrait, float blur) : portrait_(portrait), blur_(blur), shape_(portrait) {}

    VariedFace(const Portrait& portrait, float blur, const DataSet& data, Random& random);

    struct Shade {
        float brightness; ///< about 0 to 1
        float outline;    ///< as Portrait::outline
    };

    Shade operator()(Vec place) const;
    Vec operator[](Landmark landmark) const;

private:
    /// Something between the face and the camera or the light.
    struct Patch {
        Texture texture;
        Vec centre;
        Vec radii;
    };

    VariedFace(const Portrait& portrait, float blur, float youth, const DataSet& data, Random& random);
    void fitBox();
    Vec flipped(Vec place) const { return mirrored_ ? Vec{1 - place.x, place.y} : place; }

    const Portrait& portrait_;
    float blur_;
    FaceShape shape_;
    Placement toShape_;
    bool mirrored_ = false;
    std::optional<FacePaint> paint_;
    std::optional<FaceLight> light_;
    std::optional<Texture> dapple_;
    std::optional<Texture> background_;
    float backgroundStart_ = 0; ///< an outline
    float backgroundGain_ = 1;
    std::optional<Patch> occluder_;
};

/// How soft a face of that many pixels is, as Portrait::brightness takes it.
float blurOfSize(float side);

/// What a camera does to a brightness: exposure, veiling glare, a tone curve, noise and rounding.
class Camera {
public:
    /// Changes nothing.
    Camera() = default;

    /// Exposes, well or badly, for a subject of that brightness.
    Camera(float subject, Random& random);

    std::uint8_t operator()(float brightness, Random& random) const
    {
        const float exposed = std::clamp(brightness * gain_ + glare_, 0.0f, 1.0f);
        const float toned = exposed + bend_ * exposed * (1 - exposed);
        return static_cast<std::uint8_t>(std::clamp(255 * toned + 0.5f + random.normal(noise_), 0.0f, 255.0f));
    }

private:
    float gain_ = 1;
    float glare_ = 0;
    float bend_ = 0;
    float noise_ = 0;
};

/// A camera that exposes for the middle of a face.
Camera cameraFor(const VariedFace& face, Random& random);

/// A picture of the face; `toFace` maps its pixels to face units.
sim::Picture photograph(const VariedFace& face, int side, const Placement& toFace, Random& random);

} // namespace qv::face::train

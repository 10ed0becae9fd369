// Paints a scene from the back to the front, in antialiased shapes.
#pragma once

#include "sim/camera/scene.h"
#include "sim/drawing/face.h"

#include <functional>

namespace sim::demo {

/// Whatever the size of the scene's map, the field of view is 800 x 600 units.
struct Point {
    float x = 0;
    float y = 0;
};

struct Shape {
    Point topLeft; ///< of a box around it
    Point bottomRight;
    std::function<float(Point)> distance; ///< from its outline; negative inside
};

Shape box(float left, float top, float right, float bottom, float cornerRadius = 0);
/// `degrees` turns it clockwise.
Shape ellipse(Point centre, float halfWidth, float halfHeight, float degrees = 0);
/// A stroke with round ends.
Shape line(Point from, Point to, float thickness);

/// Smooth noise from -1 to 1 whose features are one unit wide.
float noise(float x, float y);
Rgb mix(Rgb from, Rgb to, float share);

class Canvas {
public:
    static constexpr float kWidth = 800;
    static constexpr float kHeight = 600;

    explicit Canvas(Scene& scene) : scene_(scene), scale_(static_cast<float>(scene.width()) / kWidth) {}

    /// What is painted from now on stands at this distance, and has this much fine grain.
    void layer(float distanceMm, float texture = 0) { layer_ = {{}, distanceMm, texture}; }

    void fill(const Shape& shape, Rgb colour);
    void fill(const Shape& shape, const std::function<Rgb(Point)>& colourAt);
    /// Takes a share of the light from what is there, fading out over `softness` units.
    void shadow(const Shape& shape, float depth, float softness);
    /// The face's place and side are in the canvas's units.
    void figure(DrawnFace face);

private:
    void cover(const Shape& shape, float softness, const std::function<void(Surface&, Point, float)>& paint);

    Scene& scene_;
    float scale_; ///< points of the map in a unit
    Surface layer_;
};

} // namespace sim::demo

// What stands before the camera: a map of surfaces that covers the field of view.
#pragma once

#include "sim/camera/colour.h"
#include "sim/support/picture.h"

#include <vector>

namespace sim {

/// A rectangle in shares of the field of view, from its top left.
struct Area {
    double left = 0;
    double top = 0;
    double right = 1;
    double bottom = 1;

    double width() const { return right - left; }
    double height() const { return bottom - top; }
    bool operator==(const Area&) const = default;
};

struct Surface {
    Rgb colour = surface::kGrey; ///< above 1 for what shines by itself, such as a window
    float distanceMm = 1000;
    float texture = 0; ///< detail finer than the map: 0 a blank wall, 1 an ordinary subject to focus on
};

class Scene {
public:
    /// One surface everywhere.
    explicit Scene(Surface everywhere = {}, int width = 160, int height = 120);

    /// Colours that change evenly from the left edge to the right.
    static Scene ramp(Rgb left, Rgb right);
    /// surface::kChart on a grey board.
    static Scene chart(float distanceMm = 1000);
    /// Where chart() puts a patch.
    static Area chartPatch(int index);
    /// A print of an sRGB or grey picture, stretched over the field of view.
    static Scene fromPicture(const Picture& picture, float distanceMm = 1000);

    Scene& fill(const Area& area, const Surface& surface);
    /// Moves a part of the scene without changing its looks.
    Scene& setDistance(const Area& area, float distanceMm);

    int width() const { return width_; }
    int height() const { return height_; }
    Surface& at(int x, int y) { return map_[y * width_ + x]; }
    /// Beyond its edges the map repeats the nearest surface.
    const Surface& nearest(int x, int y) const;
    /// The surface at a point of the field of view, with its colour interpolated.
    Surface sample(double x, double y) const;

private:
    template <typename Change>
    Scene& change(const Area& area, Change changeSurface);

    int width_;
    int height_;
    std::vector<Surface> map_;
};

} // namespace sim

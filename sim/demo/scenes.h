// What the demo puts before the camera. The maps have the sensor's shape, 4 : 3.
#pragma once

#include "sim/camera/scene.h"

namespace sim::demo {

/// Of the person, and of a photograph.
constexpr float kSubjectDistanceMm = 700;

/// A person at a table with a colour chart, beside a window that is too bright for one exposure.
Scene drawRoom(int width);

/// A JPEG or PNG file in sRGB, turned upright as its EXIF orientation says; nothing when it cannot be read.
std::optional<Picture> loadPhotograph(const std::string& path);

/// A print of an sRGB picture of any size, cut to fill the field of view.
Scene printOf(const Picture& photograph, int width);

/// The same scene on a map that is `factor` times coarser.
Scene coarsened(const Scene& scene, int factor);

} // namespace sim::demo

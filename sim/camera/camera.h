// The simulated camera: scene, light, lens and sensor, stepped one frame at a time.
//
//     sim::Camera camera(sim::Scene::chart());
//     camera.light.kelvin = 2856;
//     for (...) {
//         const sim::Frame& frame = camera.step();
//         const sim::Statistics& statistics = camera.statistics();
//         ... run the 3A ...
//         camera.sensor.write(registers);
//         camera.lens.position = position;
//     }
#pragma once

#include "sim/camera/bayer.h"
#include "sim/camera/statistics.h"

#include <algorithm>
#include <utility>

namespace sim {

class Camera {
public:
    explicit Camera(Scene scene = Scene(), std::uint64_t seed = 1)
        : scene_(std::move(scene)), engine_(seed), pictureNoise_(~seed)
    {
    }

    // Change these freely: each step takes them as they are then.
    Light light;
    Flash flash = Flash::Off;
    Lens lens;
    Sensor sensor;
    View view;

    // And these, which take effect at once.
    Noise noise;
    RawCorrection correction; ///< for the statistics; until it holds shading gains, they show the vignetting

    const Scene& scene() const { return scene_; }
    void setScene(Scene scene);

    /// Exposes the next frame. It costs nothing until its statistics or its picture are asked for.
    const Frame& step();
    const Frame& frame() const { return frame_; }
    /// The next frame comes no earlier than this.
    void pauseUntil(double timeUs) { nextFrameUs_ = std::max(nextFrameUs_, timeUs); }

    /// The statistics of the last frame; each call overwrites them and draws new noise.
    const Statistics& statistics(int width = module::kGridWidth, int height = module::kGridHeight);
    /// The raw picture of the last frame.
    Bayer picture(int width, int height);

private:
    Scene scene_;
    Frame frame_;
    double nextFrameUs_ = 1e6;
    StatisticsEngine engine_;
    Random pictureNoise_;
};

} // namespace sim

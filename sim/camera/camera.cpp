/*
 * step() freezes the settings and registers in a frame, which statistics() and picture() then
 * combine with the current scene and noise.
 */
#include "sim/camera/camera.h"

namespace sim {

void Camera::setScene(Scene scene)
{
    scene_ = std::move(scene);
    engine_.sceneChanged();
}

const Frame& Camera::step()
{
    frame_ = {
        frame_.index + 1, static_cast<std::uint64_t>(nextFrameUs_), sensor.startFrame(), lens, light, flash, view};
    // The double keeps the fraction that timeUs drops, so rounding does not build up.
    nextFrameUs_ += frame_.registers.frameUs();
    return frame_;
}

const Statistics& Camera::statistics(int width, int height)
{
    return engine_.measure(scene_, frame_, correction, noise, width, height);
}

Bayer Camera::picture(int width, int height)
{
    return renderBayer(scene_, frame_, width, height, noise.sensor, pictureNoise_);
}

} // namespace sim

// One axis of the virtual camera, hung in the real one on a critically damped spring. Shake above the cut-off
// frequency moves it against the real camera, and so cancels; a steady pan draws it along.
#pragma once

namespace qv::dvs {

class Suspension {
public:
    /// `frequency` in cycles a frame.
    void setCutOff(float frequency);

    /// Advances a frame in which the picture moved by `motion`. False when the displacement was held at `limit`.
    bool step(float motion, float limit);

    /// Draws the displacement in, without giving it speed.
    void confine(float limit);

    /// Back to rest. The correction stays until the next step.
    void reset() { velocity_ = displacement_ = lastMotion_ = 0; }

    float correction() const { return correction_; }
    float displacement() const { return displacement_; }
    float lastMotion() const { return lastMotion_; }

private:
    float stiffness_ = 0;
    float damping_ = 0;
    float velocity_ = 0;
    float displacement_ = 0;
    float lastMotion_ = 0;
    float correction_ = 0;
};

} // namespace qv::dvs

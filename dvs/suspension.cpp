#include "dvs/suspension.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace qv::dvs {

void Suspension::setCutOff(float frequency)
{
    const double angularFrequency = 2 * std::numbers::pi * frequency;
    stiffness_ = static_cast<float>(angularFrequency * angularFrequency);
    damping_ = static_cast<float>(2 * angularFrequency);
}

bool Suspension::step(float motion, float limit)
{
    velocity_ = velocity_ - damping_ * velocity_ - stiffness_ * displacement_ - (motion - lastMotion_);
    float next = velocity_ + displacement_;
    const bool isFree = std::abs(next) <= limit; // not for NaN, which the border thus clears
    if (!isFree) {
        next = next < 0 ? -limit : limit;
        velocity_ = next - displacement_;
    }
    lastMotion_ = isFree ? motion : 0;
    displacement_ = next;
    correction_ = -next;
    return isFree;
}

void Suspension::confine(float limit)
{
    displacement_ = std::clamp(displacement_, -limit, limit);
    correction_ = std::clamp(correction_, -limit, limit);
}

} // namespace qv::dvs

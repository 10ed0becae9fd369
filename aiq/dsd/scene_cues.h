// The scenes that show in the light, the colour or the motion of the frame as a whole.
#pragma once

#include "aiq/dsd/observation.h"

#include <array>

namespace qv::aiq::dsd {

/// Daylight, a distant subject, and blue in the top third of the frame.
bool isLandscape(const Observation& seen);

/// A bright region that hangs from the top, over a much darker rest.
bool isBacklit(const Observation& seen);

/// A night sky for 25 frames on end, with bursts of light in at least eight of the earlier ones.
class FireworkDetector {
public:
    bool detect(const Observation& seen);

private:
    enum class Sky : std::uint8_t { Other, Dark, Burst };

    static Sky skyOf(const Observation& seen);

    std::array<Sky, 24> earlier_{};
    std::size_t oldest_ = 0;
};

/// Sharpness that changes in much of the frame, looked at on every second call.
class ActionDetector {
public:
    /// `ongoing`: action is the reported scene, and less motion keeps it so.
    bool detect(const Observation& seen, bool ongoing);

private:
    bool due_ = false;
    int motionPercent_ = 0;
};

} // namespace qv::aiq::dsd

// Whether the exposure has arrived, and the smoothing of its way there.
#pragma once

#include "aiq/ae/target.h"

#include <array>
#include <cstdint>
#include <optional>

namespace qv::aiq::ae {

struct Progress {
    std::int32_t distance = 0; ///< of the level from the target, in thousandths of it: -1000..1000
    bool converged = false;
};

/// An error counts for less where the levels or the sensor's time steps are too coarse to do better.
Progress progressTowards(const Target& target, std::int32_t timeStepUs);

/// Three first-order stages in a row. It pauses for one step before it changes direction.
class ExposureSmoother {
public:
    explicit ExposureSmoother(float gain) : gain_(gain) {}

    /// The total exposure that follows `current` on the way to `wanted`.
    std::int32_t step(std::int32_t current, std::int32_t wanted);

    void restart() { stages_.reset(); }

private:
    float gain_;
    std::optional<std::array<double, 3>> stages_;
    std::int64_t lastChange_ = 0;
};

} // namespace qv::aiq::ae

// The camera's motion from the areas' motions. Axis after axis, every area votes for the value that would explain it
// alone; the weighted median wins and is taken out of all areas. What moves within the scene is outvoted.
#pragma once

#include "dvs/local_motion.h"

namespace qv::dvs {

struct Vote {
    float value;
    float weight;
    std::size_t voter; ///< orders equal values
};

/// The lowest value with half the weight at or below it; 0 without votes. Sorts `votes`, which hold no NaN.
float weightedMedian(std::span<Vote> votes);

class GlobalMotion {
public:
    /// Keeps a reference to `grid`.
    GlobalMotion(const MeasurementGrid& grid, std::size_t axisCount, float rollingSpeed);

    /// The frame periods that the read-out takes for a unit of height.
    void setRollingSpeed(float rollingSpeed);

    /// Adds to `perFrame` the change that the samples show, and leaves in them what it does not explain.
    /// Changes below `minLocalMotion` count as noise.
    void update(std::span<Sample> samples, float minLocalMotion);

    /// For each sample, what it sees of a unit of motion on each axis; 0 for the axes that are not estimated.
    std::span<const PerAxis> responses() const { return responses_; }
    /// What it sees more because its rows are read later than the frame's centre.
    std::span<const PerAxis> rollResponses() const { return rollResponses_; }

    PerAxis perFrame{};
    PerAxis lastChange{};

private:
    float fullResponse(std::size_t sample, std::size_t axis) const
    {
        return responses_[sample][axis] + rollResponses_[sample][axis];
    }

    const MeasurementGrid& grid_;
    std::size_t axisCount_;
    std::vector<PerAxis> responses_;
    std::vector<PerAxis> rollResponses_;
    std::vector<Vote> votes_;
};

} // namespace qv::dvs

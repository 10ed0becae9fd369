// The motion of each area, from the turn of its phase between two frames. A phase tells at most a third of a wave
// length apart, so the motion of the last frame is taken out first and only the change is measured.
#pragma once

#include "dvs/measurement_grid.h"

#include <span>

namespace qv::dvs {

struct Phasor {
    float real = 0;
    float imaginary = 0;
};

/// What one area says about the frame.
struct Sample {
    Phasor phase;
    Phasor previousPhase;
    Phasor turn;
    float predictedMotion = 0;
    float motion = 0; ///< beyond the prediction
    float weight = 0; ///< grows with the area's contrast
};

class LocalMotion {
public:
    /// Keeps a reference to `grid`.
    explicit LocalMotion(const MeasurementGrid& grid);

    /// False, and nothing is taken, when the record does not cover the grid.
    bool takeStatistics(const qv_dvs2_stat_planes& statistics);

    // The steps of a frame, in order.
    void sumAreaPhases();
    void compareWithLastFrame();
    void subtractInertia(const PerAxis& lastMotion, std::span<const PerAxis> responses);
    void measure();

    void forgetLastFrame() { hasLastFrame_ = false; }

    std::span<Sample> samples() { return samples_; }
    std::span<const Sample> samples() const { return samples_; }

    /// Four packed planes.
    const float* statistics(Direction direction) const
    {
        return (direction == Direction::Horizontal ? horizontal_ : vertical_).data();
    }

private:
    float meanOver(const Area& area, Plane plane) const;

    const MeasurementGrid& grid_;
    std::vector<float> horizontal_;
    std::vector<float> vertical_;
    std::vector<Sample> samples_;
    bool hasLastFrame_ = false;
};

} // namespace qv::dvs

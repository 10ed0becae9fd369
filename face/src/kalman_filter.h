// A constant-velocity Kalman filter of one coordinate, in whole numbers.
#pragma once

#include <algorithm>
#include <cstdint>

namespace qv::face {

class KalmanFilter {
public:
    /// Variances.
    struct Noise {
        int position;
        int velocity;
        int measurement;
    };

    /// Starts at rest, and certain of it.
    explicit KalmanFilter(int position) : position_(position) {}
    KalmanFilter() = default;

    int velocity() const { return static_cast<int>(velocity_); }

    /// Returns the filtered position.
    int update(int measured, int timeStep, const Noise& noise)
    {
        position_ += timeStep * velocity_;
        positionVariance_ += noise.position + timeStep * (2 * covariance_ + timeStep * velocityVariance_);
        covariance_ += timeStep * velocityVariance_;
        velocityVariance_ += noise.velocity;

        const std::int64_t innovation = measured - position_;
        const std::int64_t innovationVariance = std::max<std::int64_t>(1, positionVariance_ + noise.measurement);
        position_ += positionVariance_ * innovation / innovationVariance;
        velocity_ += covariance_ * innovation / innovationVariance;
        velocityVariance_ = (velocityVariance_ * innovationVariance - covariance_ * covariance_) / innovationVariance;
        positionVariance_ = positionVariance_ * noise.measurement / innovationVariance;
        covariance_ = covariance_ * noise.measurement / innovationVariance;
        return static_cast<int>(position_);
    }

private:
    // 64 bits wide, because products of two variances do not fit in 32.
    std::int64_t position_ = 0;
    std::int64_t velocity_ = 0;
    std::int64_t positionVariance_ = 0;
    std::int64_t covariance_ = 0;
    std::int64_t velocityVariance_ = 0;
};

} // namespace qv::face

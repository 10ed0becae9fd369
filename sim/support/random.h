// Seeded random numbers that are the same in every build. The standard distributions do not promise that.
#pragma once

#include <cstdint>

namespace sim {

class Random {
public:
    explicit Random(std::uint64_t seed) : state_(seed) {}

    /// 64 random bits (SplitMix64).
    std::uint64_t bits()
    {
        std::uint64_t z = state_ += 0x9E3779B97F4A7C15;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EB;
        return z ^ (z >> 31);
    }

    /// Uniform in [low, high).
    double uniform(double low = 0, double high = 1)
    {
        return low + (high - low) * static_cast<double>(bits() >> 11) * 0x1p-53;
    }

    /// Uniform in [low, high].
    int integer(int low, int high)
    {
        const auto count = static_cast<std::uint64_t>(std::int64_t{high} - low + 1);
        return static_cast<int>(low + static_cast<std::int64_t>(bits() % count));
    }

    bool chance(double probability) { return uniform() < probability; }

    /// Close to normal with mean 0: the sum of four uniform values, so never beyond 3.5 sigma.
    float normal(float sigma = 1)
    {
        const std::uint64_t z = bits();
        const auto sum = static_cast<int>((z & 0xFFFF) + (z >> 16 & 0xFFFF) + (z >> 32 & 0xFFFF) + (z >> 48));
        constexpr int kMean = 2 * 0xFFFF;
        constexpr float kDeviation = 37837.2f;
        return sigma * static_cast<float>(sum - kMean) / kDeviation;
    }

private:
    std::uint64_t state_;
};

} // namespace sim

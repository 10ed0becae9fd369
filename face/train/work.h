// Threads, seeds and progress lines. Each job has a seed and a result of its own, so the thread count changes nothing.
#pragma once

#include "sim/support/random.h"

#include <functional>

namespace qv::face::train {

using sim::Random;

void setThreadCount(int count);

/// Runs job(0) to job(count - 1).
void parallelFor(int count, const std::function<void(int)>& job);

/// The random numbers of one of many jobs that share a seed.
inline Random randomFor(std::uint64_t seed, int job)
{
    return Random(Random(seed + static_cast<std::uint64_t>(job)).bits());
}

inline float uniform(Random& random, double low, double high)
{
    return static_cast<float>(random.uniform(low, high));
}

/// Uniform in the logarithm, as suits a scale.
float logUniform(Random& random, double low, double high);

/// Normal, drawn again until it lies within +-limit.
float boundedNormal(Random& random, float sigma, float limit);

/// Prints a line after the time since the first one.
[[gnu::format(printf, 1, 2)]] void progress(const char* format, ...);

} // namespace qv::face::train

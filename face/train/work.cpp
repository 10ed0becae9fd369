/*
 * Spreads numbered jobs over threads that draw from one shared counter, and supplies bounded
 * random draws and timed progress lines. Set the thread count before parallelFor runs, as it is an
 * unguarded global.
 */
#include "face/train/work.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <future>
#include <thread>
#include <vector>

namespace qv::face::train {
namespace {

int threadCount = static_cast<int>(std::thread::hardware_concurrency());

} // namespace

void setThreadCount(int count)
{
    threadCount = count;
}

void parallelFor(int count, const std::function<void(int)>& job)
{
    std::atomic<int> next = 0;
    const auto drain = [&] {
        for (int index = next++; index < count; index = next++)
            job(index);
    };
    // Destroyed before the counter and lambda, so if a job throws, the threads using them are
    // still waited for.
    std::vector<std::future<void>> others;
    // The caller is a worker too: 3 jobs on 8 threads start 2 others.
    for (int thread = 1; thread < std::min(threadCount, count); ++thread)
        others.push_back(std::async(std::launch::async, drain));
    drain();
    for (std::future<void>& other : others)
        other.get();
}

float logUniform(Random& random, double low, double high)
{
    // Needs low above 0; from 0.5 to 2, half the draws fall below 1.
    return std::exp(uniform(random, std::log(low), std::log(high)));
}

float boundedNormal(Random& random, float sigma, float limit)
{
    float value = 0;
    // Redrawing, unlike clamping, piles up no values at the limit.
    do
        value = random.normal(sigma);
    while (std::abs(value) > limit);
    return value;
}

void progress(const char* format, ...)
{
    using Clock = std::chrono::steady_clock;
    static const Clock::time_point start = Clock::now();
    const auto seconds = static_cast<int>(std::chrono::duration<double>(Clock::now() - start).count());
    // Minutes run past the hour: 3700 s prints 61:40.
    std::printf("%2d:%02d  ", seconds / 60, seconds % 60);
    va_list arguments;
    va_start(arguments, format);
    std::vprintf(format, arguments);
    va_end(arguments);
    std::printf("\n");
    std::fflush(stdout);
}

} // namespace qv::face::train

#include "aiq/ae/convergence.h"

#include <algorithm>
#include <cstdlib>

namespace qv::aiq::ae {

namespace {

constexpr int kFullDistance = 1000;
constexpr int kDarkestConverged = -100;
constexpr int kBrightestConverged = 70;
constexpr int kFewLevels = 4;
constexpr std::int64_t kFewTimeSteps = 10;
constexpr double kGainFromStageToStage = 0.9;

std::int64_t distanceOf(const Target& target, std::int32_t timeStepUs)
{
    const int levelsOff = std::abs(target.level - target.wanted);
    if (target.nextTotal <= timeStepUs || levelsOff <= 1)
        return 0;
    const std::int64_t distance = (target.level - target.wanted) * kFullDistance / target.wanted;
    if (target.nextTotal <= kFewTimeSteps * timeStepUs)
        return distance * target.nextTotal / (kFewTimeSteps * timeStepUs);
    return distance * std::min(levelsOff, kFewLevels) / kFewLevels;
}

} // namespace

Progress progressTowards(const Target& target, std::int32_t timeStepUs)
{
    // Between the target and its filtered value there is no telling which way to go.
    if ((target.level - target.wanted) * (target.level - target.filtered) < 0)
        return {0, false};
    const std::int64_t distance = distanceOf(target, timeStepUs);
    return {static_cast<std::int32_t>(std::clamp<std::int64_t>(distance, -kFullDistance, kFullDistance)),
            distance >= kDarkestConverged && distance <= kBrightestConverged};
}

std::int32_t ExposureSmoother::step(std::int32_t current, std::int32_t wanted)
{
    double value = wanted;
    if (!stages_)
        stages_ = {value, value, value};
    double gain = gain_;
    for (double& stage : *stages_) {
        value = stage += gain * (value - stage);
        gain *= kGainFromStageToStage;
    }

    const std::int32_t smoothed = truncated(value);
    const std::int64_t change = std::int64_t{smoothed} - current;
    const bool reverses = (lastChange_ > 0 && change < 0) || (lastChange_ < 0 && change > 0);
    lastChange_ = reverses ? 0 : change;
    return reverses ? current : smoothed;
}

} // namespace qv::aiq::ae

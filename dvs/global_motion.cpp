/*
 * Estimates the camera's motion per axis from the areas' motions. The constructor works out how
 * strongly each area sees each axis, and setRollingSpeed adds the share that comes from the
 * read-out delay. update then takes the axes in order: each one's weighted median is subtracted
 * from the samples before the next axis is estimated, so the order of the axes affects the result.
 */
#include "dvs/global_motion.h"

#include <algorithm>

namespace qv::dvs {
namespace {

// Pulls a value towards 0 by `amount`: with 0.2, 0.5 becomes 0.3 and 0.1 becomes 0.
float shrunk(float value, float amount)
{
    // The constant must stay the first argument: std::max returns it when the comparison with NaN
    // fails, which keeps NaN out of the sort.
    const float magnitude = std::max(0.0f, std::abs(value) - amount); // 0 for NaN
    return value < 0 ? -magnitude : magnitude;
}

} // namespace

float weightedMedian(std::span<Vote> votes)
{
    // The order of a stable sort, without its buffer.
    std::ranges::sort(
        votes, [](const Vote& a, const Vote& b) { return a.value != b.value ? a.value < b.value : a.voter < b.voter; });
    float total = 0;
    for (const Vote& vote : votes)
        total += vote.weight;
    float below = 0;
    for (const Vote& vote : votes) {
        below += vote.weight;
        // Weights 1, 1 and 2 on the values 1, 2 and 3 total 4, so the second vote reaches half and
        // 2 wins.
        if (below >= total / 2)
            return vote.value;
    }
    return 0;
}

GlobalMotion::GlobalMotion(const MeasurementGrid& grid, std::size_t axisCount, float rollingSpeed)
    : grid_(grid), axisCount_(axisCount), rollResponses_(grid.areas.size()), votes_(grid.areas.size())
{
    for (const Area& area : grid.areas) {
        const Point centre = grid.centreOf(area);
        PerAxis response =
            area.direction == Direction::Horizontal ? horizontalResponse(centre) : verticalResponse(centre);
        // Zeros make the axes that are not estimated drop out of any sum over the responses.
        std::fill(response.begin() + axisCount, response.end(), 0.0f);
        responses_.push_back(response);
    }
    // Must come after the loop, because it scales the finished responses.
    setRollingSpeed(rollingSpeed);
}

// Starts from the plain responses each time, so repeated calls do not add up.
void GlobalMotion::setRollingSpeed(float rollingSpeed)
{
    for (std::size_t sample = 0; sample < responses_.size(); ++sample) {
        const float delay = grid_.centreOf(grid_.areas[sample]).y * rollingSpeed;
        for (std::size_t axis = 0; axis < axisCount_; ++axis)
            rollResponses_[sample][axis] = delay * responses_[sample][axis];
    }
}

void GlobalMotion::update(std::span<Sample> samples, float minLocalMotion)
{
    for (std::size_t axis = 0; axis < axisCount_; ++axis) {
        for (std::size_t index = 0; index < samples.size(); ++index) {
            const float response = fullResponse(index, axis);
            // Divided here rather than multiplied by a stored reciprocal of (response + kTiny): one rounding fewer.
            const float estimate = samples[index].motion / (response + kTiny);
            // An area that hardly sees this axis gives a wild estimate, but its weight is close to
            // 0. The votes are refilled for every axis because the median reorders them, and there
            // must be as many samples as areas.
            votes_[index] = {shrunk(estimate, minLocalMotion), std::abs(response) * samples[index].weight, index};
        }
        const float change = weightedMedian(votes_);
        for (std::size_t index = 0; index < samples.size(); ++index)
            samples[index].motion -= fullResponse(index, axis) * change;
        lastChange[axis] = change;
        perFrame[axis] += change;
    }
}

} // namespace qv::dvs

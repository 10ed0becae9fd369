#include "common/temporal_filter.h"
#include "sim/support/random.h"
#include "tests/support/allocations.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <numeric>

namespace qv {
namespace {

using Filter = TemporalFilter<std::int32_t>;

std::int64_t expectedOutput(FilterKind kind, std::vector<std::int64_t> history, std::size_t window)
{
    if (history.size() > window)
        history.erase(history.begin(), history.end() - static_cast<std::ptrdiff_t>(window));
    if (kind == FilterKind::Median)
        history.resize(window);
    std::ranges::sort(history);
    if (kind == FilterKind::Median)
        return history[window / 2];
    const int trim = kind == FilterKind::TrimmedMean && history.size() >= 3 ? 1 : 0;
    return std::accumulate(history.begin() + trim, history.end() - trim, std::int64_t{0}) /
           (std::ssize(history) - 2 * trim);
}

TEST(TemporalFilter, RingsAgreeWithSortingTheirHistory)
{
    sim::Random random(1);
    for (const FilterKind kind : {FilterKind::Mean, FilterKind::TrimmedMean, FilterKind::Median}) {
        for (const std::uint32_t window : {0u, 1u, 4u, 7u}) {
            Filter filter(kind, window, 2);
            std::array<std::vector<std::int64_t>, 2> history;
            std::array<std::int32_t, 2> output{};
            EXPECT_FALSE(filter.get(output));
            for (int step = 0; step < 60; ++step) {
                // One channel with many ties, and one whose sum does not fit in 32 bits.
                const std::array sample{random.integer(-4, 4), random.integer(INT32_MAX - 1000, INT32_MAX)};
                const bool restarts = step == 30;
                if (restarts)
                    history = {};
                const auto feed = [&] {
                    restarts ? filter.reset(sample) : filter.push(sample);
                    filter.get(output);
                };
                ASSERT_EQ(test::allocationsDuring(feed), 0u);
                for (std::uint32_t channel = 0; channel < 2; ++channel) {
                    history[channel].push_back(sample[channel]);
                    ASSERT_EQ(output[channel], expectedOutput(kind, history[channel], std::max(window, 1u)));
                    ASSERT_EQ(filter.recent(channel, 0), sample[channel]);
                }
            }
        }
    }
}

TEST(TemporalFilter, TimedMeanChoosesItsSamplesByAge)
{
    const struct {
        std::uint64_t now;
        float sample;
        std::uint32_t count;
        float output;
    } steps[] = {
        {1000, 10, 1, 10}, {2000, 20, 2, 15},
        {3000, 60, 3, 20}, {4000, 40, 3, 40}, // all too old, but three are needed: 40, 60, 20
        {4010, 50, 3, 50},                    // 50, 40, 60
        {4020, 70, 3, 50},                    // 70, 50, 40
        {4030, 90, 5, 70}, // the ring is full of recent samples, and the newest counts twice: 90, 70, 50, 40, 90
        {10, 30, 3, 70},   // a clock that steps back makes the rest stale: 30, 90, 70
    };
    TemporalFilter<float> filter(FilterKind::TimedTrimmedMean, 4);
    for (const auto& step : steps) {
        filter.push(step.sample, {step.now, 100, 3});
        EXPECT_EQ(filter.count(), step.count) << step.now;
        EXPECT_EQ(filter.value(), step.output) << step.now;
    }

    // Soon after time 0, a filter with an initial value must blend that value and no empty slot.
    filter.reset(8.0f);
    filter.push(10.0f, {50, 100, 1});
    EXPECT_EQ(filter.value(), 9.0f);
}

} // namespace
} // namespace qv

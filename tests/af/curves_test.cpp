// The bookkeeping of a search, on focus values given by hand.
#include "aiq/af/final_window.h"
#include "aiq/af/peak_tracking.h"
#include "aiq/af/search.h"
#include "aiq/af/steadiness.h"
#include "aiq/af/window_trend.h"
#include "aiq/af/window_update.h"

#include <gtest/gtest.h>

namespace qv::aiq::af {
namespace {

FocusWindows uniformSums(std::int32_t sharpness, std::int32_t luma = 10'000)
{
    FocusWindows sums;
    sums.fill({.sharpnessA = sharpness, .sharpnessB = sharpness, .lumaSum = luma});
    return sums;
}

/// A search towards macro that follows its curves and decides nothing.
struct Walk {
    Walk(Position start, std::int32_t sharpness, FrameKind kind = FrameKind::Preview)
    {
        af.frame.kind = kind;
        af.frame.position = start;
        updateWindows(af, uniformSums(sharpness));
        for (int i = 0; i < af.layout.count; ++i)
            af.trust.enabled.add(i);
        startSearch(af);
        af.search.direction = af.search.lastDirection = Direction::ToMacro;
        af.search.startingLeg = false;
        af.command.status = Status::SecondPhase;
        ++af.frame.number;
    }

    void stepTo(Position position, const FocusWindows& sums)
    {
        af.frame.lastPosition = std::exchange(af.frame.position, position);
        resetFrameCounters(af);
        updateWindows(af, sums);
        for (int i = 0; i < af.layout.count; ++i) {
            if (af.trust.enabled.has(i) && followTrend(af, i))
                trackPeak(af, i);
        }
        ++af.frame.number;
    }

    State af{{}, {}, {}};
};

TEST(FocusCurves, PeaksAreInterpolatedAndListedOnceNearestFirst)
{
    // The parabola through 800, 1000 and 900 at 300, 320 and 340 peaks at 323.3.
    Walk walk(300, 800'000, FrameKind::Video);
    walk.stepTo(320, uniformSums(1'000'000));
    FocusWindows sums = uniformSums(900'000);
    sums[4].sharpnessA = sums[4].sharpnessB = 950'000;
    walk.stepTo(340, sums);
    const FramePeaks& found = walk.af.found;
    EXPECT_EQ(found.count(), 15);
    EXPECT_EQ(found.best, 4);
    EXPECT_EQ(found.nearestFirst[0].position, 326);
    EXPECT_EQ(found.nearestFirst[1].position, 323);
    EXPECT_EQ(found.nearestFirst[1].window, 0);

    // In video, windows that still climb are admitted by the final choice, which may run twice in a frame.
    Walk climbing(300, 800'000, FrameKind::Video);
    climbing.stepTo(320, uniformSums(1'000'000));
    chooseFinalWindow(climbing.af);
    chooseFinalWindow(climbing.af);
    for (int i = 0; i < 15; ++i)
        EXPECT_EQ(climbing.af.found.nearestFirst[i].window, i);
}

TEST(FocusCurves, ASecondRiseOrAChangeOfLightDropsAWindow)
{
    Walk walk(300, 1'000'000);
    walk.stepTo(320, uniformSums(900'000));
    FocusWindows sums = uniformSums(800'000);
    sums[2].sharpnessA = 990'000;
    walk.stepTo(340, sums);
    EXPECT_EQ(walk.af.trust.enabled.bits(), 0x7FFFu & ~(1u << 2));

    Walk lit(300, 800'000);
    sums = uniformSums(900'000);
    sums[5].lumaSum = 12'000;
    lit.stepTo(320, sums);
    EXPECT_EQ(lit.af.trust.enabled.bits(), 0x7FFFu & ~(1u << 5));
}

TEST(FocusCurves, OnlyAChangeOfExposureIsCompensated)
{
    const auto compensated = [](Level exposureChange, std::int32_t lumaOfLastWindow) {
        Walk walk(300, 800'000);
        walk.af.scene.exposure = 10'000;
        walk.af.scene.exposureChange = exposureChange;
        FocusWindows sums = uniformSums(400'000, 5'000);
        sums.back().lumaSum = lumaOfLastWindow;
        compensateExposure(walk.af, sums);
        return sums.front().sharpnessA;
    };
    EXPECT_EQ(compensated(5'000, 5'000), 800'000);
    EXPECT_EQ(compensated(0, 5'000), 400'000) << "the light changed";
    EXPECT_EQ(compensated(5'000, 11'000), 400'000) << "the scene changed";

    const Walk walk(300, 800'000);
    EXPECT_FALSE(statisticsFresh(walk.af, uniformSums(800'000)));
    EXPECT_TRUE(statisticsFresh(walk.af, uniformSums(800'001)));
}

TEST(FocusCurves, VideoWaitsOutAChangeOfLightUnlessTheLensIsCloseUp)
{
    const auto steadyWindowsOneFrameAfterChange = [](Position position) {
        Walk walk(position, 800'000, FrameKind::Video);
        walk.stepTo(position, uniformSums(800'000, 12'000));
        walk.stepTo(position, uniformSums(800'000, 12'000));
        findSteadyWindows(walk.af);
        return walk.af.monitor.seen.steadyBrightness;
    };
    EXPECT_EQ(steadyWindowsOneFrameAfterChange(200), 0);
    EXPECT_EQ(steadyWindowsOneFrameAfterChange(300), 15);
}

} // namespace
} // namespace qv::aiq::af

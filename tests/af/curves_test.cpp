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
        : Walk(start, uniformSums(sharpness), kind)
    {
    }

    Walk(Position start, const FocusWindows& sums, FrameKind kind = FrameKind::Preview)
    {
        af.frame.kind = kind;
        af.frame.position = start;
        updateWindows(af, sums);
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

TEST(FocusCurves, APeakOffAStrictWalkIsTheTopSample)
{
    // The samples of 800, 1000 and 900 at strictly rising positions peak between them; with a repeated position the
    // parabola has no meaning, and the top sample stands.
    struct Case {
        std::array<Position, 3> positions;
        Position peak;
    };
    for (const Case& c : {Case{{300, 320, 340}, 323}, Case{{300, 320, 320}, 320}, Case{{320, 320, 340}, 320}}) {
        Walk walk(c.positions[0], 800'000);
        walk.stepTo(c.positions[1], uniformSums(1'000'000));
        walk.stepTo(c.positions[2], uniformSums(900'000));
        EXPECT_EQ(walk.af.windows[0].a.peak.position, c.peak) << testing::PrintToString(c.positions);
        EXPECT_TRUE(walk.af.peaks.candidates.has(0));
    }
}

TEST(FocusCurves, ACurveThatLevelsOffPeaksAThirdOfAStepBack)
{
    // Past a rise of 200000, a rise of at most 1 / 112 of the value in the second phase towards macro.
    const auto peakAfter = [](std::int32_t lastRise, Status status) {
        Walk walk(300, 800'000);
        walk.af.command.status = status;
        walk.stepTo(330, uniformSums(1'000'000));
        walk.stepTo(360, uniformSums(1'000'000 + lastRise));
        return walk.af.windows[0].a.peak.position;
    };
    EXPECT_EQ(peakAfter(9'009, Status::SecondPhase), 350) << "1009009 / 112 is 9009";
    EXPECT_EQ(peakAfter(9'010, Status::SecondPhase), 360);
    EXPECT_EQ(peakAfter(9'009, Status::FirstPhase), 360);
}

TEST(FocusCurves, ACandidateThatRisesAgainNearItsPeakIsACandidateNoMore)
{
    // The turn puts the peak at 323; the range from infinity to 85 mm is 225 positions, and a twelfth of it 18.75.
    const auto stillCandidateAt = [](Position position) {
        Walk walk(300, 800'000);
        walk.stepTo(320, uniformSums(1'000'000));
        walk.stepTo(340, uniformSums(900'000));
        walk.stepTo(position, uniformSums(900'100));
        return walk.af.peaks.candidates.has(0);
    };
    EXPECT_FALSE(stillCandidateAt(341));
    EXPECT_TRUE(stillCandidateAt(342));
}

TEST(FocusCurves, APeakIsAdmittedByItsHeightAmongTheWindows)
{
    // Of the 15 maxima in ascending order, rank 5 is 200000 and rank 13 is 400000. Window 0 peaks at `peak`.
    struct Case {
        std::int32_t peak;
        bool subjectKnown;
        SceneDetail detail;
        bool admitted;
    };
    const Case cases[] = {
        {150'000, false, SceneDetail::Average, true},  {120'000, false, SceneDetail::Faint, false},
        {120'000, true, SceneDetail::Faint, true},     {120'000, true, SceneDetail::Soft, false},
        {131'072, false, SceneDetail::Average, false}, {131'073, false, SceneDetail::Average, true},
    };
    const auto sums = [](int tenths, std::int32_t peak) {
        FocusWindows frame;
        const auto scaled = [&](std::int32_t top) {
            return static_cast<std::int32_t>(std::int64_t{top} * tenths / 10);
        };
        for (int i = 0; i < kMaxFocusWindows; ++i) {
            const std::int32_t top = i == 0 ? peak : i <= 5 ? 200'000 : i <= 13 ? 400'000 : 500'000;
            frame[i] = {.sharpnessA = scaled(top), .sharpnessB = scaled(top), .lumaSum = 10'000};
        }
        return frame;
    };
    for (const Case& c : cases) {
        Walk walk(300, sums(8, c.peak));
        walk.af.region.fromCaller = c.subjectKnown;
        walk.af.census.detail = c.detail;
        walk.stepTo(320, sums(10, c.peak));
        walk.stepTo(340, sums(9, c.peak));
        EXPECT_EQ(walk.af.census.modestMax, 200'000);
        EXPECT_EQ(walk.af.census.leadingMax, 400'000);
        EXPECT_EQ(walk.af.found.admitted.has(0), c.admitted)
            << c.peak << (c.subjectKnown ? " with" : " without") << " a known subject, detail "
            << static_cast<int>(c.detail);
    }
}

/// The end of a search towards macro, with the peaks of this frame listed by hand, nearest first.
struct Choice {
    struct Entry {
        int window;
        Position peak;
        Level max;
        bool shapely = false; ///< its curve has climbed from 0, where the others have risen by half
    };

    Choice()
    {
        af.frame.position = 300;
        af.command.status = Status::SecondPhase;
    }

    void add(const Entry& entry)
    {
        Window& window = af.windows[entry.window];
        window.a.peak = window.b.peak = window.a.previousPeak =
            window.b.previousPeak = {entry.peak, entry.peak, entry.peak};
        window.a.value = window.a.max = window.searchMax = entry.max;
        window.a.min = entry.shapely ? 0 : entry.max / 2;
        window.a.climb = entry.shapely ? entry.max : entry.max / 4;
        FramePeaks& found = af.found;
        found.nearestFirst[found.count()] = {entry.peak, entry.window};
        found.admitted.add(entry.window);
        found.best = found.best.value_or(entry.window);
        af.trust.enabled.add(entry.window);
    }

    int best()
    {
        chooseFinalWindow(af);
        return *af.found.best;
    }

    State af{{}, {}, {}};
};

TEST(FocusChoice, AWeakCornerGivesWayToAStrongerPeakAmongTheNearest)
{
    // Of 8 enabled windows, 6 peaked: the 4 nearest peaks are looked at (24 is not above 24, 12 is not below 8, and
    // 2 x 6 / 3 is 4); 7 peaked: 3 (28 is above 24); 3 peaked: 3 (6 is below 8); 4 peaked: 2 (8 is not below 8). Only
    // window 9 outshines corner 0.
    struct Case {
        int peaked;
        int placeOfStronger;
        bool chosen;
    };
    const Case cases[] = {{6, 3, true}, {6, 4, false}, {7, 2, true}, {7, 3, false}, {3, 2, true}, {4, 2, false}};
    constexpr std::array kOthers{1, 3, 5, 11, 13};
    for (const Case& c : cases) {
        Choice choice;
        choice.add({0, 300, 300'000});
        for (int place = 1, other = 0; place < c.peaked; ++place) {
            if (place == c.placeOfStronger)
                choice.add({9, 300 - 5 * place, 600'000, true});
            else
                choice.add({kOthers.at(other++), 300 - 5 * place, 300'000});
        }
        choice.af.trust.enabledCount = 8;
        // Of so few peaks, only a loose bracket is looked into.
        if (c.peaked <= choice.af.layout.quarter)
            choice.af.windows[0].a.peak.low = choice.af.windows[0].b.peak.low = 280;
        EXPECT_EQ(choice.best() == 9, c.chosen) << c.peaked << " peaked, the stronger at " << c.placeOfStronger;
    }
}

TEST(FocusChoice, ASaturatedBestWindowStepsDownToTheNextPeakWithin254Positions)
{
    // Every window is saturated. A peak with no other within 16 positions (a fourteenth of the range) below it is
    // passed over for the next one down, unless that lies 255 or more positions below it.
    struct Case {
        Position secondPeak;
        Position thirdPeak;
        int best;
    };
    const Case cases[] = {{206, 195, 1}, {205, 195, 0}, {440, 430, 1}, {440, 420, 2}};
    for (const Case& c : cases) {
        Choice choice;
        for (const Choice::Entry& entry : {Choice::Entry{0, 460, 600'000}, Choice::Entry{1, c.secondPeak, 600'000},
                                           Choice::Entry{2, c.thirdPeak, 600'000}, Choice::Entry{3, 100, 600'000}})
            choice.add(entry);
        State& af = choice.af;
        af.trust.enabled.remove(3);
        for (int i = 0; i < af.layout.count; ++i)
            af.trust.saturated.add(i);
        af.trust.enabledCount = af.layout.count;
        af.trust.unsaturatedCount = 0;
        EXPECT_EQ(choice.best(), c.best) << "peaks at 460, " << c.secondPeak << " and " << c.thirdPeak;
        EXPECT_EQ(af.trust.enabled.has(0), c.best == 0) << "a window passed over is dropped";
    }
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

// The step policy, the ends of the range and the candidate checks, on the default lens table (infinity 175, 85 mm at
// 400, macro end 430, actuator 0 to 1023), with figures worked out by hand.
#include "aiq/af/lens_steps.h"
#include "aiq/af/peak_admission.h"
#include "aiq/af/window_update.h"

#include <gtest/gtest.h>

namespace qv::aiq::af {
namespace {

struct Lens {
    explicit Lens(FrameKind kind = FrameKind::Preview) { af.frame.kind = kind; }

    Lens& at(Position position, Position lastPosition, Direction direction, Position step = 16)
    {
        af.frame.position = position;
        af.frame.lastPosition = lastPosition;
        af.search.direction = direction;
        af.search.step = step;
        return *this;
    }

    State af{{}, {}, {}};
};

TEST(FocusSteps, StepsShrinkNearMacroAndNearAPeak)
{
    struct Case {
        Position position;
        Position lastPosition;
        Direction direction;
        Position expected;
    };
    const Case cases[] = {
        {420, 404, Direction::ToMacro, 432},    // beyond 85 mm: four fifths of a step
        {200, 216, Direction::ToInfinity, 184}, // in the distant part, after a single step: a single step
        {300, 320, Direction::ToInfinity, 279}, // beyond 35 percent, with nothing falling: four thirds
        {390, 360, Direction::ToMacro, 411},    // beyond 100 mm after a leap: four thirds, to slow down
    };
    for (const Case& c : cases) {
        Lens lens;
        lens.at(c.position, c.lastPosition, c.direction);
        EXPECT_EQ(nextPosition(lens.af), c.expected) << "from " << c.position;
    }

    Lens back;
    back.at(300, 280, Direction::ToMacro).af.search.reversing = true;
    EXPECT_EQ(nextPosition(back.af), 280) << "a turn towards macro goes back to the last position";
}

TEST(FocusSteps, TheRangeEndsAtTheActuatorAndInPoorLightInVideo)
{
    Lens preview;
    preview.at(300, 284, Direction::ToMacro);
    EXPECT_EQ(rangeEndAt(preview.af, 430), RangeEnd::Macro);
    EXPECT_EQ(rangeEndAt(preview.af, 300), RangeEnd::None);
    EXPECT_EQ(rangeEndAt(preview.af, 66), RangeEnd::Infinity) << "3 x 66 is within twice the lowest position";

    // While most windows still rise, only the actuator and the room for two steps end the range.
    preview.af.census.rising.over42nd = 15;
    EXPECT_EQ(rangeEndAt(preview.af, 430), RangeEnd::None);
    EXPECT_EQ(rangeEndAt(preview.af, 1000), RangeEnd::Macro) << "1000 + 2 x 16 reaches 1023";
    EXPECT_EQ(rangeEndAt(preview.af, 66), RangeEnd::None);
    EXPECT_EQ(rangeEndAt(preview.af, 32), RangeEnd::Infinity);

    // A quarter of the way from 300 mm (230) to 100 mm (380) is 267.
    Lens video(FrameKind::Video);
    video.at(268, 252, Direction::ToMacro).af.scene.brightness = 149;
    EXPECT_EQ(rangeEndAt(video.af, 268), RangeEnd::Macro);
    EXPECT_EQ(rangeEndAt(video.af, 267), RangeEnd::None);
    video.af.scene.brightness = 150;
    EXPECT_EQ(rangeEndAt(video.af, 268), RangeEnd::None);
    EXPECT_EQ(rangeEndAt(video.af, 99), RangeEnd::Infinity);
}

TEST(FocusSteps, TheFirstStepDividesTheRange)
{
    // The range is min(430, 400) - 175 = 225, inside the clamps of 170.5 and 409.2.
    struct Case {
        FrameKind kind;
        int inconclusive;
        Position expected;
    };
    const Case cases[] = {{FrameKind::Preview, 0, 16}, {FrameKind::Preview, 3, 19}, {FrameKind::Viewfinder, 0, 19},
                          {FrameKind::Video, 1, 11},   {FrameKind::Video, 2, 13},   {FrameKind::Video, 3, 19}};
    for (const Case& c : cases) {
        Lens lens(c.kind);
        lens.af.search.inconclusive = c.inconclusive;
        EXPECT_EQ(searchStep(lens.af), c.expected) << "kind " << static_cast<int>(c.kind) << ", " << c.inconclusive;
    }
}

TEST(FocusSteps, VideoGlidesBackInThirdsOfAStep)
{
    // Without a peak, towards macro and in good light: three steps of max(1, 2 / 3).
    Lens lens(FrameKind::Video);
    lens.at(300, 298, Direction::ToMacro, 2).af.scene.brightness = 1000;
    glideBack(lens.af);
    EXPECT_TRUE(lens.af.glide.active);
    EXPECT_EQ(lens.af.glide.stepsLeft, 3);
    EXPECT_EQ(lens.af.glide.step, 1);
    EXPECT_EQ(lens.af.command.target, 299);

    // In poor light a lens left close up glides six steps.
    Lens dark(FrameKind::Video);
    dark.at(300, 282, Direction::ToMacro, 18).af.scene.brightness = 150;
    glideBack(dark.af);
    EXPECT_EQ(dark.af.glide.stepsLeft, 6);
    EXPECT_EQ(dark.af.command.target, 294);
}

FocusWindows sumsByWindow(std::initializer_list<std::pair<int, std::int32_t>> runs)
{
    FocusWindows sums{};
    std::size_t window = 0;
    for (const auto& [count, sharpness] : runs) {
        for (int i = 0; i < count; ++i)
            sums[window++] = {.sharpnessA = sharpness, .sharpnessB = sharpness, .lumaSum = 10'000};
    }
    return sums;
}

TEST(FocusSteps, TheSceneIsGradedByTheContrastOfItsWindows)
{
    struct Case {
        FocusWindows sums;
        SceneDetail expected;
    };
    const Case cases[] = {
        {sumsByWindow({{15, 100'000}}), SceneDetail::Blank},
        {sumsByWindow({{12, 100'000}, {3, 300'000}}), SceneDetail::Faint}, // 12 is not above 4n/5
        {sumsByWindow({{13, 100'000}, {2, 300'000}}), SceneDetail::Blank},
        {sumsByWindow({{10, 300'000}, {3, 600'000}, {2, 900'000}}), SceneDetail::Soft},
        {sumsByWindow({{11, 900'000}, {4, 1'100'000}}), SceneDetail::Rich},
        {sumsByWindow({{4, 100'000}, {10, 600'000}, {1, 2'000'000}}), SceneDetail::Detailed},
        {sumsByWindow({{5, 100'000}, {9, 600'000}, {1, 2'000'000}}), SceneDetail::Average},
    };
    for (const Case& c : cases) {
        State af{{}, {}, {}};
        updateWindows(af, c.sums);
        gradeSceneDetail(af);
        EXPECT_EQ(af.census.detail, c.expected) << "window 0 at " << c.sums[0].sharpnessA;
    }
}

/// A window of the refined pass whose peaks by both filters have moved up from where the last pass bracketed them.
State movedPeak(Position shift, bool saturated)
{
    State af{{}, {}, {}};
    af.lens.at85mm = 395; // |R| = 220
    af.search.refining = true;
    af.frame.position = 175;
    af.trust.enabled.add(0);
    af.peaks.candidates.add(0);
    if (saturated)
        af.trust.saturated.add(0);
    for (Curve* curve : {&af.windows[0].a, &af.windows[0].b}) {
        curve->peak = {175, 171, 180};
        curve->previousPeak = {175 - shift, 160, 170};
    }
    return af;
}

TEST(FocusSteps, APeakThatMovedBetweenPassesIsDropped)
{
    // At infinity g = 22: a move of 10 gives 220, enough; a saturated window already goes at 8, as 8 x 28 >= 220.
    struct Case {
        Position shift;
        bool saturated;
        bool kept;
    };
    const Case cases[] = {{10, false, false}, {9, false, true}, {8, true, false}, {7, true, true}};
    for (const Case& c : cases) {
        State af = movedPeak(c.shift, c.saturated);
        EXPECT_EQ(checkPeakMove(af, 0), c.kept) << "moved by " << c.shift;
        EXPECT_EQ(af.trust.enabled.has(0), c.kept);
        EXPECT_EQ(af.peaks.candidates.has(0), c.kept);
    }
}

TEST(FocusSteps, AMaximumThatShrankBelowFourFifthsIsDropped)
{
    const auto kept = [](Level max, Position peak) {
        State af{{}, {}, {}};
        af.command.status = Status::FirstPhase;
        af.frame.position = 250;
        af.trust.enabled.add(0);
        af.peaks.candidates.add(0);
        Window& window = af.windows[0];
        window.a.max = window.a.value = max;
        window.searchMax = 1'000'000;
        window.a.peak.position = peak;
        return checkCandidate(af, 0);
    };
    EXPECT_TRUE(kept(800'000, 240));
    EXPECT_FALSE(kept(799'999, 240));
    EXPECT_TRUE(kept(799'999, 250)) << "the peak is where the lens is";
}

} // namespace
} // namespace qv::aiq::af

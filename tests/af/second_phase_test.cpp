// The verdicts of the second phase of a search, on the counts of a frame set by hand.
#include "aiq/af/second_phase.h"

#include <gtest/gtest.h>

namespace qv::aiq::af {
namespace {

enum class Verdict { GoOn, Turn, TurnNearPeak, End };

/// A frame of the second phase in which every window is enabled and unsaturated, and nothing rises or falls.
struct Frame {
    Frame(Direction direction, Position position, Position lastPosition, FrameKind kind = FrameKind::Viewfinder)
    {
        af.frame.kind = kind;
        af.frame.position = position;
        af.frame.lastPosition = lastPosition;
        af.command.status = Status::SecondPhase;
        af.search.direction = af.search.lastDirection = direction;
        af.search.step = 20;
        for (int i = 0; i < af.layout.count; ++i)
            af.trust.enabled.add(i);
        af.trust.enabledCount = af.trust.unsaturatedCount = af.layout.count;
    }

    /// The window has peaked at `position`, and had peaked at `before` when the search last turned.
    void admit(int index, Position position, Position before)
    {
        Window& window = af.windows[index];
        window.a.peak = window.b.peak = {position, position, position};
        window.a.previousPeak = window.b.previousPeak = {before, before, before};
        window.a.value = window.a.max = window.searchMax = 600'000;
        FramePeaks& found = af.found;
        found.nearestFirst[found.count()] = {position, index};
        found.admitted.add(index);
        found.best = found.best.value_or(index);
    }

    Verdict run()
    {
        const Direction before = af.search.direction;
        runSecondPhase(af);
        if (af.command.status != Status::SecondPhase)
            return Verdict::End;
        if (af.search.direction == before)
            return Verdict::GoOn;
        return af.search.nearLastPeak ? Verdict::TurnNearPeak : Verdict::Turn;
    }

    State af{{}, {}, {}};
};

TEST(FocusSecondPhase, TowardsMacroTheRiseIsOverWhenNothingRisesFarEnoughOut)
{
    // 35 percent of the range lies at 253 and 42 percent at 269. Nothing has climbed, so an end of the rise turns.
    struct Case {
        FrameKind kind;
        Position position;
        int fallingWindows;
        Verdict verdict;
    };
    const Case cases[] = {
        {FrameKind::Preview, 260, 1, Verdict::Turn},    {FrameKind::Viewfinder, 260, 1, Verdict::GoOn},
        {FrameKind::Viewfinder, 270, 1, Verdict::Turn}, {FrameKind::Preview, 250, 1, Verdict::GoOn},
        {FrameKind::Preview, 270, 0, Verdict::GoOn},
    };
    for (const Case& c : cases) {
        Frame frame(Direction::ToMacro, c.position, c.position - 20, c.kind);
        frame.af.census.falling.over32nd = c.fallingWindows;
        EXPECT_EQ(frame.run(), c.verdict) << "kind " << static_cast<int>(c.kind) << " at " << c.position << " with "
                                          << c.fallingWindows << " falling";
    }
}

TEST(FocusSecondPhase, TowardsInfinityAStepAsLongAsTheWayToPositionZeroIsAFall)
{
    // In the pass back over the peak, a fall ends the search; without one the lens goes on.
    Frame fell(Direction::ToInfinity, 120, 240);
    fell.af.search.refining = true;
    EXPECT_EQ(fell.run(), Verdict::End);

    Frame walked(Direction::ToInfinity, 120, 200);
    walked.af.search.refining = true;
    EXPECT_EQ(walked.run(), Verdict::GoOn);
}

TEST(FocusSecondPhase, FromThePositionOf950mmTheClimbAloneJudgesAFall)
{
    // Beyond the position of 950 mm (197) falling windows mean a subject behind the lens, and turn it; at or before
    // it, when the windows fall, the falls are not asked about, and curves that never climbed turn it near the peak.
    struct Case {
        FrameKind kind;
        Position position;
        int falling;
        int droppedInVideo;
        Verdict verdict;
    };
    const Case cases[] = {
        {FrameKind::Viewfinder, 198, 15, 0, Verdict::Turn},
        {FrameKind::Viewfinder, 197, 15, 0, Verdict::TurnNearPeak},
        {FrameKind::Video, 190, 0, 15, Verdict::Turn},
    };
    for (const Case& c : cases) {
        Frame frame(Direction::ToInfinity, c.position, c.position + 20, c.kind);
        frame.af.census.falling.over32nd = c.falling;
        frame.af.census.drop.over18th = c.droppedInVideo;
        EXPECT_EQ(frame.run(), c.verdict) << "kind " << static_cast<int>(c.kind) << " at " << c.position;
    }
}

TEST(FocusSecondPhase, APeakTakenWithoutInterpolationIsWalkedAgainUnlessItIsFarOff)
{
    // A step as long as the way to position 0 counts as a fall. The position of 500 mm is 207. A peak that was taken
    // where the lens stood, in the distance, or on the fast first walk, or while few windows agree with it, or when it
    // has moved towards macro since the last turn, is walked over again.
    struct Case {
        bool coarse;
        bool walkingFast;
        Position peak;
        Position before;
        int peaked;
        Verdict verdict;
    };
    const Case cases[] = {
        {false, true, 320, 320, 1, Verdict::End}, {true, false, 200, 200, 1, Verdict::End},
        {true, true, 200, 200, 1, Verdict::Turn}, {true, false, 320, 330, 1, Verdict::Turn},
        {true, false, 320, 330, 8, Verdict::End}, {true, false, 320, 310, 8, Verdict::Turn},
    };
    for (const Case& c : cases) {
        Frame frame(Direction::ToInfinity, 300, 600);
        const Layout& layout = frame.af.layout;
        frame.admit(layout.centre, c.peak, c.before);
        for (int i = 0, others = c.peaked - 1; others > 0; ++i) {
            if (i != layout.centre) {
                frame.admit(i, c.peak - 1, c.peak - 1);
                --others;
            }
        }
        if (c.coarse)
            frame.af.peaks.coarse.add(layout.centre);
        frame.af.search.look.walkingFast = c.walkingFast;
        EXPECT_EQ(frame.run(), c.verdict)
            << (c.coarse ? "coarse" : "interpolated") << " peak at " << c.peak << " from " << c.before << " among "
            << c.peaked << (c.walkingFast ? ", walking fast" : "");
    }
}

} // namespace
} // namespace qv::aiq::af

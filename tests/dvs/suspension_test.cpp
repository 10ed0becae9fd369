// One axis of the stabilisation filter, frame by frame.
#include "dvs/suspension.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <numbers>

namespace qv::dvs {
namespace {

struct Frame {
    bool free;
    float displacement;
    float lastMotion;
};

void expectFrames(Suspension& axis, float motion, float limit, std::initializer_list<Frame> frames)
{
    for (const Frame& frame : frames) {
        SCOPED_TRACE(testing::Message() << "frame " << &frame - frames.begin());
        EXPECT_EQ(axis.step(motion, limit), frame.free);
        EXPECT_EQ(axis.displacement(), frame.displacement);
        EXPECT_EQ(axis.correction(), -frame.displacement);
        EXPECT_EQ(axis.lastMotion(), frame.lastMotion);
    }
}

TEST(Suspension, WithoutASpringAConstantMotionIsFollowedFromTheFirstFrameToTheBorder)
{
    // No motion came before the first frame, so that frame already takes the whole motion as speed. At the border the
    // displacement is held and the motion forgotten, so the next frame takes it as new again.
    Suspension axis;
    axis.setCutOff(0);
    expectFrames(axis, 2, 7, {{true, -2, 2}, {true, -4, 2}, {true, -6, 2}, {false, -7, 0}, {false, -7, 0}});
}

TEST(Suspension, AtTheBorderTheSpeedKeepsWhatTheMotionLeftOver)
{
    // Stopped at -7 on its way to -8, the axis keeps the speed that took it to the border, -1, not rest. A motion of -6
    // then gives a speed of 5 and a displacement of -2, where a speed cleared at the border would give -1.
    Suspension axis;
    axis.setCutOff(0);
    expectFrames(axis, 2, 7, {{true, -2, 2}, {true, -4, 2}, {true, -6, 2}, {false, -7, 0}});
    expectFrames(axis, -6, 7, {{true, -2, -6}});
}

TEST(Suspension, ADisplacementOfExactlyTheLimitIsFree)
{
    Suspension axis;
    axis.setCutOff(0);
    expectFrames(axis, -2, 4, {{true, 2, -2}, {true, 4, -2}, {false, 4, 0}});
}

TEST(Suspension, TheSpringPullsBackAndAResetForgetsAllButTheCorrection)
{
    constexpr float kCutOff = 0.1F;
    const auto stiffness = static_cast<float>(std::pow(2 * std::numbers::pi * kCutOff, 2));
    const auto damping = static_cast<float>(4 * std::numbers::pi * kCutOff);
    Suspension axis;
    axis.setCutOff(kCutOff);
    ASSERT_TRUE(axis.step(1, 10));
    ASSERT_TRUE(axis.step(1, 10));
    const float speed = -1 - damping * -1 - stiffness * -1;
    EXPECT_EQ(axis.displacement(), speed - 1);

    axis.reset();
    EXPECT_EQ(axis.displacement(), 0);
    EXPECT_EQ(axis.lastMotion(), 0);
    EXPECT_EQ(axis.correction(), 1 - speed) << "until the next frame";
    expectFrames(axis, 3, 10, {{true, -3, 3}});
}

} // namespace
} // namespace qv::dvs

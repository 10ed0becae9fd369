// Stabilisation and zoom of the video stream, judged by the morph tables that reach the driver.
#include "sim/drawing/motion_targets.h"
#include "sim/hdr/bracket.h"
#include "tests/system/loop/support.h"

#include <numbers>

namespace sim {
namespace {

constexpr Stream kVideo{.mode = StreamMode::Video, .grid = {40, 30}};

void shake(Camera& camera)
{
    // The factor 2 pi is already in here, so 0.10 and 0.17 are cycles per frame: the view swings
    // sideways once in 10 frames and up and down once in about 6. Unequal rates keep the path from
    // being a straight line. The swing is 1.5 % of the picture's size to either side.
    const double turns = 2 * std::numbers::pi * camera.frame().index;
    camera.view.shiftX = 0.015 * std::sin(0.10 * turns);
    camera.view.shiftY = 0.015 * std::sin(0.17 * turns);
}

/// The RMS step from frame to frame, in pixels, of the point of the scene that the middle of the output shows.
double jitter(CameraRig& rig, int frames)
{
    const Stabilisation& stabilisation = rig.driver().imaging.stabilisation;
    const Size source = stabilisation.sourceSize();
    // The table says which source pixel the middle of the output shows, and the view's shift,
    // scaled to pixels, says where the source lay in the scene. A perfect correction moves the
    // first against the second, and their sum stands still. The step has to come first, so that
    // table and view belong together.
    const auto nextPoint = [&] {
        const View view = rig.step().view;
        const auto [x, y] = stabilisation.table().value().luma.sourceOf(320, 240);
        return std::pair{x + view.shiftX * source.width, y + view.shiftY * source.height};
    };
    double squares = 0;
    auto last = nextPoint();
    for (int frame = 0; frame < frames; ++frame) {
        const auto point = nextPoint();
        squares += std::pow(point.first - last.first, 2) + std::pow(point.second - last.second, 2);
        last = point;
    }
    return std::sqrt(squares / frames);
}

TEST(Video, StabilisationHalvesTheJitterFromTheNextStreamOn)
{
    CameraRig rig({.scene = Scene::fromPicture(drawClouds(384, 288, 1)), .fixedFocus = true});
    const CameraDriver& driver = rig.driver();
    rig.beforeFrame = shake;
    rig.start(kVideo);
    const double shaken = jitter(rig, 20);
    EXPECT_GT(shaken, 5);

    ASSERT_EQ(rig.control()->SetFeature(FID_VIDEO_STABLIZATION, TRUE), S_OK);
    rig.settle();
    rig.step(3);
    // The running stream keeps its old setting: no motion is read until the restart below.
    EXPECT_TRUE(driver.calls(Op::ReadMotion).empty());

    rig.start(kVideo);
    // These frames let the stabilisation run in, so that the start does not count as jitter.
    rig.step(10);
    const double stabilised = jitter(rig, 40);
    EXPECT_LT(stabilised, 0.5 * shaken);
    EXPECT_EQ(driver.calls(Op::SetMotionFilters).size(), 1u);
    EXPECT_EQ(driver.imaging.stabilisation.tableTag(), static_cast<std::uint32_t>(rig.camera().frame().index));

    const Nv12 picture = rig.picture();
    EXPECT_EQ(std::ranges::count(picture.bytes, 0), 0) << "the table covers the whole frame";
    expectCleanEnd(rig);
}

TEST(Video, ZoomNarrowsTheViewAboutItsMiddle)
{
    CameraRig rig;
    const auto sourceOf = [&](int x) { return rig.driver().imaging.stabilisation.table()->luma.sourceOf(x, 240)[0]; };
    rig.start(kVideo);
    rig.step();
    const double middle = sourceOf(320);
    // Column 640 is one past the last, so the difference spans the whole output width.
    const double width = sourceOf(640) - sourceOf(0);

    // A value of 32 means twofold zoom here: the same 640 columns must now cover half the source
    // width, with the middle within a pixel of where it was.
    rig.send(request::cameraControl(KSPROPERTY_CAMERACONTROL_ZOOM, 32));
    rig.step();
    EXPECT_NEAR(sourceOf(320), middle, 1);
    EXPECT_NEAR(sourceOf(640) - sourceOf(0), width / 2, 1);
    expectCleanEnd(rig);
}

} // namespace
} // namespace sim

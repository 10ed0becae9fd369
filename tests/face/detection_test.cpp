// The whole library against faces that the simulator draws. The models have never seen a drawing.
#include "sim/drawing/face.h"
#include "sim/support/random.h"
#include "tests/face/session.h"
#include "tests/support/allocations.h"

#include <gtest/gtest.h>

#include <cmath>

namespace qv::test {
namespace {

using sim::DrawnFace;

/// The faces before a wall of grey tiles.
sim::Picture scene(int width, int height, std::initializer_list<DrawnFace> faces)
{
    // The wall is cut off at the right and bottom edges. With a width of 214 the last column of
    // tiles starts at x 200 and is 14 pixels wide.
    constexpr int kTile = 40;
    sim::Picture picture(width, height);
    // The seed is fixed, so two scenes of the same size have the same wall. A moving face is then
    // the only thing that differs from one frame to the next.
    sim::Random random(1);
    for (int y = 0; y < height; y += kTile) {
        for (int x = 0; x < width; x += kTile) {
            const auto grey = static_cast<std::uint8_t>(random.integer(90, 170));
            for (int row = y; row < std::min(height, y + kTile); ++row)
                std::fill_n(&picture.at(x, row), std::min(kTile, width - x), grey);
        }
    }
    // The faces go on after the wall and in list order, so a later face covers an earlier one
    // where they overlap.
    for (const DrawnFace& face : faces)
        sim::drawFace(picture, face);
    return picture;
}

double distance(double x, double y, DrawnFace::Place place)
{
    return std::hypot(x - place.x, y - place.y);
}

// Tolerances grow with the face. For a side of 80 the centre may be off by 10 pixels and the width
// may lie between 56 and 104. The roll must agree exactly, so it has to be one that the detector
// reports as a whole angle.
void expectBox(const qv_face_record& found, const DrawnFace& face)
{
    EXPECT_LE(distance((found.left + found.right) / 2.0, (found.top + found.bottom) / 2.0, face.centre), face.side / 8);
    EXPECT_NEAR(found.right - found.left, face.side, 0.3 * face.side);
    EXPECT_EQ(found.roll, face.roll);
}

// Runs the three steps in the order they depend on: the eye and mouth detectors fill in the
// records that the face detector has just written. The ASSERT leaves only this helper, so a
// caller's loop goes on to its next case.
void expectWholeFace(qv_face_session* session, const FaceFrame& frame, const DrawnFace& face)
{
    qv_face_detect_in_image(session, frame);
    ASSERT_EQ(session->count, 1);
    // This refers to the session's own record, so the points written by the later calls show up in
    // it without another lookup.
    const qv_face_record& found = session->records[0];
    expectBox(found, face);
    EXPECT_TRUE(found.score > 50 && found.score <= 100) << found.score;
    // The OR is zero only if each of the four fields is zero. Callers reuse a session for several
    // images, so points from the image before would be seen here.
    EXPECT_EQ(found.eye1_x | found.eye2_y | found.mouth_x | found.eyes_done, 0) << "left from the last image";

    qv_face_eye_detect(session, frame);
    qv_face_mouth_detect(session, frame);
    // The drawn distance between the eyes is the yardstick for the points, which makes the limits
    // the same for small and large faces.
    const double eyeDistance = distance(face.leftEye().x, face.leftEye().y, face.rightEye());
    EXPECT_LE(distance(found.eye1_x, found.eye1_y, face.leftEye()), 0.1 * eyeDistance);
    EXPECT_LE(distance(found.eye2_x, found.eye2_y, face.rightEye()), 0.1 * eyeDistance);
    EXPECT_LE(distance(found.mouth_x, found.mouth_y, face.mouth()), 0.15 * eyeDistance);
    EXPECT_EQ(session->eyes_reliable[0], 1);
}

// Starts from the settings in force and changes one field, so earlier calls on the same session
// keep their effect.
void configure(qv_face_session* session, int32_t qv_face_settings::*field, int value)
{
    qv_face_settings settings = session->settings;
    settings.*field = value;
    qv_face_set_parameters(session, &settings);
}

TEST(FaceStill, FindsAFaceAndItsPointsInEveryLayoutUprightAndOnItsSide)
{
    const FaceSession session = quietSession();
    for (const float roll : {0.0f, 90.0f, -90.0f}) {
        const DrawnFace face{.centre = {132, 70}, .side = 80, .roll = roll};
        const sim::Picture picture = scene(214, 160, {face});
        // Counts through the layouts by value, so it relies on their constants being consecutive
        // from NV12 to YUY2. The padding of 6 bytes makes the stride differ from the row length in
        // each of them.
        for (int layout = QV_FRAME_NV12; layout <= QV_FRAME_YUY2; ++layout) {
            SCOPED_TRACE(testing::Message() << "roll " << roll << ", layout " << layout);
            expectWholeFace(session.get(), FaceFrame(picture, layout, 6), face);
        }
    }
}

TEST(FaceStill, SearchesTheAnglesThatSettingsAndRotationAskFor)
{
    const struct {
        int angleSets;
        int rotation;
        float roll;
        // A rotation of 405 is one full turn and 45 degrees, which rounds up to one quarter turn,
        // so a face at 90 is found even with angle_sets at 1. With -2 and no rotation a face at
        // -45 is found but one at 90 is not.
        bool found;
    } cases[] = {{1, 0, 90, false},  {1, 405, 90, true},  {1, -90, -90, true}, {-2, 0, -45, true},
                 {-2, 0, 90, false}, {1, 180, 180, true}, {7, 90, 45, true}};
    for (const auto& given : cases) {
        SCOPED_TRACE(testing::Message() << given.angleSets << " at " << given.rotation);
        // Each case has a session of its own, so neither the angles nor the records of the case
        // before can help it.
        const FaceSession session = quietSession();
        configure(session.get(), &qv_face_settings::angle_sets, given.angleSets);
        const DrawnFace face{.centre = {75, 110}, .side = 80, .roll = given.roll};
        const FaceFrame frame(scene(160, 200, {face}), QV_FRAME_GREY, 0, given.rotation);
        if (given.found) {
            expectWholeFace(session.get(), frame, face);
        } else {
            qv_face_detect_in_image(session.get(), frame);
            EXPECT_EQ(session->count, 0);
        }
    }
}

TEST(FaceStill, MapsAReducedImageBackAndHonoursTheFaceLimit)
{
    const FaceSession session = quietSession();
    configure(session.get(), &qv_face_settings::angle_sets, 1);
    const DrawnFace dark{.centre = {850, 130}, .side = 130, .skin = {110, 72, 52}, .hair = {20, 18, 18}};
    // The expected box and points are in pixels of the full image, 1030 wide. A result left in the
    // scale of the reduced image would miss them by far.
    expectWholeFace(session.get(), FaceFrame(scene(1030, 280, {dark}), QV_FRAME_YUY2), dark);

    const FaceFrame pair(scene(240, 120, {{.centre = {60, 60}, .side = 50}, {.centre = {170, 60}, .side = 60}}),
                         QV_FRAME_GREY);
    // The limits are set one after another on the same session, so the order matters: 40 comes
    // after 1 and must still give one face, although two are visible. A limit of -3 must give
    // none.
    for (const auto& [limit, expected] : {std::pair{32, 2}, {1, 1}, {40, 1}, {-3, 0}}) {
        configure(session.get(), &qv_face_settings::max_faces, limit);
        qv_face_detect_in_image(session.get(), pair);
        EXPECT_EQ(session->count, expected) << limit;
    }
}

/// Each frame is freed before the next one is made.
int countIn(qv_face_session* session, const sim::Picture& picture, int rotation = 0)
{
    qv_face_detect(session, FaceFrame(picture, QV_FRAME_NV12, 0, rotation));
    return session->count;
}

/// Runs until that many faces are reported, for 60 frames at most.
bool settlesOn(int faces, qv_face_session* session, const sim::Picture& picture, int rotation = 0)
{
    // One frame serves all the rounds. True means that the count was reached once, not that it
    // stays; false means that it was not reported in any of the 60 frames.
    const FaceFrame frame(picture, QV_FRAME_NV12, 0, rotation);
    for (int count = 0; count < 60; ++count) {
        qv_face_detect(session, frame);
        if (session->count == faces)
            return true;
    }
    return false;
}

TEST(FacePreview, FollowsAMovingFaceThroughAChangeOfSize)
{
    const FaceSession session = quietSession();
    DrawnFace face{.centre = {150, 230}, .side = 120};
    int framesToFind = 1;
    // The face moves 3 pixels after each miss and stays put after the frame that finds it, so
    // framesToFind is the number of that frame. It may be 60 at most.
    for (; countIn(session.get(), scene(640, 480, {face})) == 0; ++framesToFind, face.centre.x += 3)
        ASSERT_LT(framesToFind, 60);
    RecordProperty("frames_to_find", framesToFind);

    const auto follow = [&](int frames, int width, int height, float speed) {
        for (int frame = 0; frame < frames; ++frame) {
            SCOPED_TRACE(testing::Message() << "frame " << frame << " of width " << width);
            // The face moves before it is drawn, so the box is compared with where the face is in
            // this very frame and a box that lags behind fails.
            face.centre.x += speed;
            ASSERT_EQ(countIn(session.get(), scene(width, height, {face})), 1);
            EXPECT_EQ(session->records[0].track_id, 1);
            expectBox(session->records[0], face);
        }
    };
    follow(60, 640, 480, 3);
    // Position, side and speed are all halved with the frame, and later multiplied by four for the
    // width of 1280. In proportion to the picture the face stays where it was and only turns back,
    // so the track must keep its id of 1.
    face = {.centre = {face.centre.x / 2, face.centre.y / 2}, .side = 60};
    follow(6, 320, 240, -1.5f);
    // The work image of this size is as large as the caller's first frames were, and must not be one of them.
    face = {.centre = {face.centre.x * 4, face.centre.y * 4}, .side = 240};
    follow(3, 1280, 960, -6);
}

TEST(FacePreview, GainsAndLosesFaces)
{
    const FaceSession owner = quietSession();
    qv_face_session* session = owner.get();
    const DrawnFace first{.centre = {70, 100}, .side = 64};
    const DrawnFace second{.centre = {190, 130}, .side = 56};
    const sim::Picture both = scene(320, 240, {first, second});
    // The first face has to settle alone so that it gets id 1 and the second gets id 2. The checks
    // on ids below depend on this order.
    ASSERT_TRUE(settlesOn(1, session, scene(320, 240, {first})));
    ASSERT_TRUE(settlesOn(2, session, both));

    const FaceFrame steady(both, QV_FRAME_NV12);
    const auto run = [&] {
        for (int frame = 0; frame < 70; ++frame)
            qv_face_detect(session, steady);
    };
    // A first run lets buffers grow to their final size. Only the second run is counted, and it
    // must not allocate at all. The frame is made outside the lambda so that its own memory is not
    // counted.
    run();
    EXPECT_EQ(allocationsDuring(run), 0u);
    ASSERT_EQ(session->count, 2);
    // The frame's centre is {160, 120}. The second face is about 32 pixels from it and the first
    // about 92, so the later id is listed first.
    EXPECT_EQ(session->records[0].track_id, 2) << "the more central face comes first";
    expectBox(session->records[0], second);

    // A face is dropped only when nothing near it resembles its template, so it leaves a blank wall behind.
    sim::Picture alone(320, 240, 1, 235);
    sim::drawFace(alone, second);
    ASSERT_TRUE(settlesOn(1, session, alone));
    EXPECT_EQ(session->records[0].track_id, 2);

    // A still that follows a preview is searched only around the tracked faces; the next one in full.
    const FaceFrame still(scene(640, 480, {{.centre = {140, 200}, .side = 128}, {.centre = {380, 260}, .side = 112}}),
                          QV_FRAME_I420);
    configure(session, &qv_face_settings::angle_sets, 1);
    qv_face_detect_in_image(session, still);
    // This image is twice the preview's size, so the tracked face at {190, 130} is expected at
    // {380, 260}. The face at {140, 200} stands where the dropped one was and has no track to lead
    // the search there.
    ASSERT_EQ(session->count, 1);
    expectBox(session->records[0], {.centre = {380, 260}, .side = 112});
    qv_face_detect_in_image(session, still);
    EXPECT_EQ(session->count, 2);

    const DrawnFace turned{.centre = {100, 150}, .side = 64, .roll = 90};
    EXPECT_EQ(countIn(session, sim::Picture(320, 240, 1, 235), 90), 0) << "a turn of the camera leaves only candidates";
    ASSERT_TRUE(settlesOn(1, session, scene(320, 240, {turned}), 90));
    expectBox(session->records[0], turned);
    // The turned face is a new track. It gets the next id, not one that an earlier face had.
    EXPECT_EQ(session->records[0].track_id, 3);

    qv_face_reinit(session);
    EXPECT_EQ(session->count, 0);
    configure(session, &qv_face_settings::min_face_size, 120);
    // Both faces, with sides of 64 and 56, are below the minimum of 120, so none may appear in 60
    // frames.
    EXPECT_FALSE(settlesOn(1, session, both));
    configure(session, &qv_face_settings::min_face_size, 33);
    configure(session, &qv_face_settings::max_faces, 1);
    EXPECT_FALSE(settlesOn(2, session, both));
    // The ids start again at 1 after the reinit, where the last one given before it was 3.
    EXPECT_EQ(session->records[0].track_id, 1);
}

} // namespace
} // namespace qv::test

// Automatic focus in closed loop with the simulated camera, whose scene says where the lens belongs.
#include "tests/af/focus_rig.h"
#include "tests/support/allocations.h"

#include <gtest/gtest.h>

namespace qv::test {
namespace {

constexpr int kRestFrames = 60;
constexpr int kFramesToRefocus = 40;

struct Stream {
    qv_aiq_frame_kind kind;
    int frames;
    int tolerance;
};
constexpr Stream kStreams[] = {
    {QV_AIQ_FRAME_PREVIEW, 25, 8}, {QV_AIQ_FRAME_CONTINUOUS, 25, 8}, {QV_AIQ_FRAME_VIDEO, 35, 15}};

// A result counts when the rig has concluded, the status is focused and the lens stands within
// tolerance positions of the subject. A failed search that stopped at the right place by chance is
// refused. The result type carries the lens path into the message.
testing::AssertionResult focusedOn(const FocusRig& rig, double subject, double tolerance = 8)
{
    if (rig.concluded() && rig.af->status == QV_AIQ_AF_FOCUSED && rig.errorFrom(subject) <= tolerance)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "status " << rig.af->status << " for a subject at " << subject
                                       << " after the path " << testing::PrintToString(rig.path);
}

// Takes setup by value: the seed set here stays out of the caller's copy, which the sweep shares
// among its runs. Each pair of subject and start has its own seed because starts stay below 1000:
// 170 from 420 gives 170420.
void focusRestAndFollow(const Stream& stream, int subject, int start, RigSetup setup = {})
{
    SCOPED_TRACE(testing::Message() << "frame kind " << stream.kind << " from " << start);
    setup.seed = subject * 1000 + start;
    FocusRig rig(sceneOf(subjectAt(subject)), start, stream.kind, std::move(setup));
    rig.gridWidth = 16;
    rig.gridHeight = 12;
    rig.focus(stream.frames);
    EXPECT_TRUE(focusedOn(rig, subject, stream.tolerance));
    EXPECT_EQ(rig.movesIn(kRestFrames), 0);

    // Jumps 110 positions to whichever side has room: 274 would go to 384 and 275 to 165, both
    // within the 160 to 390 that the sweep covers.
    const int moved = subject < 275 ? subject + 110 : subject - 110;
    rig.camera.setScene(sceneOf(subjectAt(moved)));
    rig.refocus(kFramesToRefocus);
    EXPECT_TRUE(focusedOn(rig, moved));
}

TEST(Focus, FindsTheSubjectRestsAndFollowsIt)
{
    RigSetup untuned;
    untuned.tuning.remove(0x103);
    for (const Stream& stream : kStreams) {
        focusRestAndFollow(stream, 170, 420);
        focusRestAndFollow(stream, 300, 0, untuned);
    }
}

TEST(Focus, ALayoutOfFewWindowsFocusesAndRests)
{
    // With a single row there is no window above or below the centre, and Layout names the centre
    // itself for both; a 1 x 1 layout has quorums of one throughout.
    for (const auto& [columns, rows] : {std::pair{1, 1}, std::pair{3, 1}, std::pair{1, 3}}) {
        SCOPED_TRACE(testing::Message() << columns << " x " << rows << " windows");
        RigSetup setup;
        setup.tuning.set(
            sim::focusRecord().setU8(sim::focus_offset::kColumns, columns).setU8(sim::focus_offset::kRows, rows));
        for (const Stream& stream : kStreams)
            focusRestAndFollow(stream, 300, 160, setup);
    }
}

TEST(FocusSweep, FindsEverySubjectFromEveryStart)
{
    const RigSetup setup;
    for (const Stream& stream : kStreams) {
        for (int subject = 160; subject <= 390; subject += 23) {
            for (const int start : {0, 200, 260, 330, 420})
                focusRestAndFollow(stream, subject, start, setup);
        }
    }
}

TEST(Focus, TheNearerSubjectWinsUnlessAWindowOrAFaceSaysOtherwise)
{
    constexpr int kFar = 190;
    constexpr int kNear = 290;
    const sim::Scene scene = sceneOf(subjectAt(kFar)).fill({0.5, 0, 1, 1}, subjectAt(kNear));
    // Left, top, width and height in 8192ths of the frame. It spans 1000 to 3000, well short of
    // the 4096 where the near subject begins. The settings keep a pointer to it, so it must
    // outlive the frames run below.
    const qv_aiq_af_window onFarSubject{1000, 3000, 2000, 2000};
    for (const int start : {154, 240, 400}) {
        FocusRig rig(scene, start);
        rig.focus(40);
        EXPECT_TRUE(focusedOn(rig, kNear));

        rig.afSettings.window_mode = QV_AIQ_FOCUS_WINDOW_CALLER;
        rig.afSettings.window = &onFarSubject;
        rig.refocus(kFramesToRefocus);
        EXPECT_TRUE(focusedOn(rig, kFar));
    }

    // Faces give their right and bottom edges rather than a size. Both end before 4096 and so lie
    // over the far subject; the second begins outside the frame and must still count.
    for (const qv_face_record& face : {qv_face_record{.left = 1000, .top = 3000, .right = 3000, .bottom = 5000},
                                       qv_face_record{.left = -500, .top = 3000, .right = 2500, .bottom = 5000}}) {
        FocusRig rig(scene, 240);
        rig.faces.push_back(face);
        rig.focus(40);
        EXPECT_TRUE(focusedOn(rig, kFar)) << "a face from " << face.left;
    }
}

TEST(Focus, ARepeatedFrameLeavesTheSearchAsItWas)
{
    for (const qv_aiq_frame_kind kind : {QV_AIQ_FRAME_PREVIEW, QV_AIQ_FRAME_VIDEO}) {
        for (const auto& [subject, start] : {std::pair{250, 200}, std::pair{170, 420}}) {
            SCOPED_TRACE(testing::Message() << "frame kind " << kind << ", subject " << subject << " from " << start);
            // The reference run, with no frame repeated. The runs below differ from it by one
            // repeated frame, so any state that the repeat advances shows up as a different path.
            FocusRig plain(sceneOf(subjectAt(subject)), start, kind);
            const int frames = plain.focus(40);
            ASSERT_TRUE(focusedOn(plain, subject));
            std::vector<int> searching;
            for (int frame = 1; frame <= frames; ++frame) {
                FocusRig rig(sceneOf(subjectAt(subject)), start, kind);
                for (int step = 1; step <= frames; ++step) {
                    const std::uint32_t status = rig.step().status;
                    if (step == frame && (status == QV_AIQ_AF_FIRST_PHASE || status == QV_AIQ_AF_SECOND_PHASE)) {
                        searching.push_back(frame);
                        rig.repeatFrame();
                    }
                }
                EXPECT_EQ(rig.path, plain.path) << "with frame " << frame << " repeated";
            }
            // Without this the test could pass having repeated nothing.
            EXPECT_GE(searching.size(), 4u) << "searching on frames " << testing::PrintToString(searching);
        }
    }
}

TEST(Focus, ARepeatedFrameLeavesTheEndOfASearchAsItWas)
{
    // On the frames after a search the lens settles on its peak, in video by gliding there, and the monitor takes the
    // focus values it will compare the scene with.
    constexpr int kFrames = 30;
    for (const qv_aiq_frame_kind kind : {QV_AIQ_FRAME_PREVIEW, QV_AIQ_FRAME_VIDEO}) {
        for (const auto& [subject, start] : {std::pair{250, 200}, std::pair{300, 180}}) {
            SCOPED_TRACE(testing::Message() << "frame kind " << kind << ", subject " << subject << " from " << start);
            FocusRig plain(sceneOf(subjectAt(subject)), start, kind);
            int ended = 0;
            for (int frame = 1; frame <= kFrames; ++frame) {
                // The order of the status values matters: those from focused on count as the end
                // of a search. The test for 0 keeps the first such frame.
                if (plain.step().status >= QV_AIQ_AF_FOCUSED && ended == 0)
                    ended = frame;
            }
            ASSERT_NE(ended, 0);
            // Eight frames from the end of the search on are repeated in turn. To lie within the
            // 30 that are run, the search has to end by frame 23.
            for (int frame = ended; frame < ended + 8; ++frame) {
                FocusRig rig(sceneOf(subjectAt(subject)), start, kind);
                for (int step = 1; step <= kFrames; ++step) {
                    rig.step();
                    if (step == frame)
                        rig.repeatFrame();
                }
                EXPECT_EQ(rig.path, plain.path) << "with frame " << frame << " repeated";
            }
        }
    }
}

TEST(Focus, ALampDoesNotDrawTheLensFromTheSubject)
{
    // The lamp is nearer than the subject, and would win but for its clipped cells.
    sim::Surface lamp = subjectAt(330);
    lamp.colour = lamp.colour * 9;
    FocusRig rig(sceneOf(subjectAt(200)).fill({0.2, 0.2, 0.35, 0.35}, lamp), 400);
    rig.focus(40);
    EXPECT_TRUE(focusedOn(rig, 200));
    // Entry 37 must show clipped cells; otherwise the lamp was not bright enough to saturate, and
    // the focus result above proves nothing about it.
    const auto saturated = rig.note<std::int32_t>(QV_MKN_FMT_S32, 37);
    EXPECT_NE(std::ranges::max(saturated), 0);
}

TEST(Focus, AFlatSceneFailsAndComesToRest)
{
    for (const qv_aiq_frame_kind kind : {QV_AIQ_FRAME_PREVIEW, QV_AIQ_FRAME_VIDEO}) {
        // The lens starts at the subject's own position, so the failure comes from the want of
        // contrast and not from a search that fell short.
        FocusRig rig(sceneOf(subjectAt(250, 0)), 250, kind);
        EXPECT_LE(rig.focus(400), 400);
        EXPECT_EQ(rig.af->status, QV_AIQ_AF_FAILED);
        EXPECT_EQ(rig.movesIn(kRestFrames), 0);

        // The subject stays at 250 and gains detail. A failed result has to be given up when the
        // picture changes, just as a focused one is.
        rig.camera.setScene(sceneOf(subjectAt(250)));
        rig.refocus(kFramesToRefocus);
        EXPECT_TRUE(focusedOn(rig, 250));
    }
}

TEST(Focus, AnInvertedActuatorTakesTheMirroredPath)
{
    for (const qv_aiq_frame_kind kind : {QV_AIQ_FRAME_PREVIEW, QV_AIQ_FRAME_VIDEO}) {
        FocusRig plain(sceneOf(subjectAt(310)), 200, kind, {.nvm = sim::sampleNvm().image()});
        FocusRig inverted(sceneOf(subjectAt(310)), 1023 - 200, kind, invertedModule());
        // The module's data and the simulated lens are set separately and have to agree. A
        // position p on the plain lens is 1023 - p on this one, so the start of 200 becomes 823.
        inverted.camera.lens.inverted = true;
        for (int frame = 0; frame < 35; ++frame)
            ASSERT_EQ(inverted.step().lens_position, 1023 - plain.step().lens_position) << "frame " << frame;
        EXPECT_TRUE(focusedOn(inverted, 310));
        EXPECT_EQ(inverted.af->distance_mm, plain.af->distance_mm);
    }
}

TEST(Focus, AStillCaptureIsAnsweredInTime)
{
    FocusRig rig(sceneOf(subjectAt(300)), 200, QV_AIQ_FRAME_CONTINUOUS);
    rig.focus(25);
    rig.afSettings.frame_kind = QV_AIQ_FRAME_STILL;
    EXPECT_EQ(rig.movesIn(5), 0) << "the viewfinder's result holds";
    EXPECT_TRUE(focusedOn(rig, 300));

    FocusRig cold(sceneOf(subjectAt(300)), 200, QV_AIQ_FRAME_STILL);
    cold.focus(15);
    EXPECT_TRUE(focusedOn(cold, 300));

    RigSetup hurried;
    // The subject is 230 positions from the start, too far for a limit of 3 frames. The search
    // gives up and reports a failure on frame 5 instead of running on.
    hurried.tuning.set(sim::focusRecord().setU8(sim::focus_offset::kStillFrameLimit, 3));
    FocusRig cutShort(sceneOf(subjectAt(390)), 160, QV_AIQ_FRAME_STILL, hurried);
    EXPECT_EQ(cutShort.focus(10), 5);
    EXPECT_EQ(cutShort.af->status, QV_AIQ_AF_FAILED);
}

TEST(Focus, InTheDarkVideoHoldsStillAndAStillAsksForLight)
{
    FocusRig video(sceneOf(subjectAt(300)), 200, QV_AIQ_FRAME_VIDEO);
    video.camera.light.lux = 20;
    EXPECT_EQ(video.movesIn(30), 0);
    video.camera.light.lux = 1000;
    video.focus(100);
    EXPECT_TRUE(focusedOn(video, 300, 15));

    FocusRig still(sceneOf(subjectAt(300)), 200, QV_AIQ_FRAME_STILL);
    still.camera.light.lux = 20;
    still.afSettings.assist_mode = QV_AIQ_ASSIST_AUTO;
    // The request for light comes without a move. Brightening the scene by hand, below, takes the
    // place of the lamp coming on.
    EXPECT_TRUE(still.step().assist_light);
    EXPECT_FALSE(still.af->move) << "the light is not on yet";
    still.camera.light.lux = 1000;
    still.focus(60);
    EXPECT_TRUE(focusedOn(still, 300));
}

TEST(Focus, ASearchWaitsForTheSceneAndOutlastsDisturbances)
{
    // Light that swings from frame to frame.
    FocusRig rig(sceneOf(subjectAt(340)), 160);
    rig.settleExposure();
    for (int frame = 0; frame < 20; ++frame) {
        rig.camera.light.lux = frame % 2 ? 1000 : 800;
        EXPECT_FALSE(rig.step().move);
    }

    // The light halves in the middle of the search.
    while (rig.step().status != QV_AIQ_AF_SECOND_PHASE)
        ASSERT_LT(rig.path.size(), 60u);
    rig.camera.light.lux = 500;
    rig.focus(80);
    EXPECT_TRUE(focusedOn(rig, 340));

    // A slow actuator: every other frame is exposed while the lens moves.
    RigSetup slow;
    slow.tuning.record(13).setU32(0x40, 50'000);
    FocusRig patient(sceneOf(subjectAt(340)), 160, QV_AIQ_FRAME_PREVIEW, slow);
    // moved holds the previous frame's command, as the loop updates it after the body. In the
    // check, step() has to stay to the left of &&: the other way round, a false moved would skip
    // the step, and no frame would be run.
    for (bool moved = false; !patient.concluded() && patient.path.size() < 50; moved = patient.af->move)
        EXPECT_FALSE(patient.step().move && moved);
    EXPECT_TRUE(focusedOn(patient, 340));
}

TEST(Focus, TheMakernoteReplaysTheSearch)
{
    FocusRig rig(sceneOf(subjectAt(300)), 200);
    const int frames = rig.focus(24);
    const auto note = [&](qv_mkn_dfid format, std::uint16_t name) { return rig.note<std::int32_t>(format, name); };
    std::vector<std::int32_t> targets = note(QV_MKN_FMT_S32, 35);
    // The makernote's list is cut to the frames that were run before it is compared with the path,
    // which has one entry for each.
    targets.resize(frames);
    EXPECT_EQ(targets, rig.path);
    EXPECT_EQ(note(QV_MKN_FMT_S32, 33).size(), 24u * 15);
    const int best = note(QV_MKN_FMT_U32, 39).at(0);
    EXPECT_NEAR(note(QV_MKN_FMT_S32, 112).at(best), 300, 8);
    EXPECT_EQ(note(QV_MKN_FMT_U32, 44).at(0), rig.af->distance_mm);
}

TEST(Focus, AFrameAllocatesNothing)
{
    RigSetup learning;
    learning.tuning.set(sim::sampleFocusRecord(sim::focus_flag::kDefault | sim::focus_flag::kLearning));
    FocusRig rig(sceneOf(subjectAt(300)), 200, QV_AIQ_FRAME_PREVIEW, learning);
    rig.settleExposure();
    for (int frame = 0; frame < 25; ++frame) {
        // Exposing the frame stays outside the measurement, which counts the allocations of runAf
        // alone. Learning is on, so its bookkeeping is measured too.
        rig.expose();
        EXPECT_EQ(allocationsDuring([&] { rig.runAf(); }), 0u);
    }
    // Shows that the frames measured held a whole search and not just a lens at rest.
    EXPECT_TRUE(focusedOn(rig, 300));
}

} // namespace
} // namespace qv::test

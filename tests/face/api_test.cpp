/*
 * Drives the C interface of the face library and checks its return codes, the records it leaves in
 * the session and the text it prints to stdout. Detection fills the session's count and records,
 * and the eye and mouth calls then work on those records, so a test detects first or writes the
 * records by hand. Tests that start from the drawn portrait first make sure that exactly one face
 * was found. Log text is caught by raising the debug level around a few calls and lowering it
 * again.
 */
#include "face/src/profiler.h"
#include "sim/drawing/face.h"
#include "tests/face/session.h"

#include <gtest/gtest.h>

#include <bit>
#include <climits>
#include <cstring>
#include <thread>

namespace qv::test {
namespace {

template <typename Body>
std::string logOf(qv_face_session* session, int level, Body body)
{
    // gtest allows one capture of stdout at a time, so calls must not nest. The level goes back to
    // -1 whatever it was before, and fetching the text also ends the capture.
    testing::internal::CaptureStdout();
    qv_face_set_debug_level(session, level);
    body();
    qv_face_set_debug_level(session, -1);
    return testing::internal::GetCapturedStdout();
}

bool contains(const std::string& log, const std::string& text)
{
    return log.find(text) != std::string::npos;
}

sim::Picture smallPortrait()
{
    sim::Picture picture(120, 100, 1, 150);
    sim::drawFace(picture, {.centre = {60, 48}, .side = 52});
    return picture;
}

TEST(FaceApi, KeepsSettingsAndReportsTheEnginesThatItLacks)
{
    // Owns the session; the raw pointer below is only valid while this lives.
    const FaceSession owner = quietSession();
    qv_face_session* session = owner.get();
    qv_face_versions versions{};
    EXPECT_EQ(qv_face_get_versions(&versions), &versions);
    EXPECT_EQ(std::to_array(versions.numbers), (std::array{2, 5, 1, 1, 1, 1, 1, 1}));

    using Words = std::array<int, 7>;
    // The cast to seven ints compiles only while the settings have exactly that size, so a field
    // added to the struct shows up here.
    qv_face_settings settings{};
    EXPECT_EQ(qv_face_get_parameters(session, &settings), 0);
    EXPECT_EQ(std::bit_cast<Words>(settings), (Words{32, 33, -2, 0, 11000, 0, 0}));
    const qv_face_settings unusual{40, 20, 0x0101, 1, 5000, 6, 7};
    // The -4 does not mean that the settings were refused: all seven are read back unchanged
    // below.
    EXPECT_EQ(qv_face_set_parameters(session, &unusual), -4);
    qv_face_get_parameters(session, &settings);
    EXPECT_EQ(std::bit_cast<Words>(settings), std::bit_cast<Words>(unusual));
    EXPECT_EQ(qv_face_set_parameters(session, nullptr), 32);
    EXPECT_EQ(qv_face_get_parameters(nullptr, &settings), 32);

    for (qv_face_session* given : {session, static_cast<qv_face_session*>(nullptr)}) {
        EXPECT_EQ(qv_face_feature_unregister(given, 1), given ? -4 : 32);
        EXPECT_EQ(qv_face_register_feature(given, nullptr, 1, 2, 3, 4, 5, 6), given ? -4 : 32);
        EXPECT_EQ(qv_face_feature_set_person_id(given, 1, 2), given ? 4 : 32);
        EXPECT_EQ(qv_face_unregister_person(given, 1), given ? 4 : 32);
        EXPECT_EQ(qv_face_get_feature_db(given, nullptr, 0), given ? 4 : 32);
        EXPECT_EQ(qv_face_set_feature_db(given, nullptr, 0), given ? 4 : 32);
    }

    const FaceFrame frame(smallPortrait(), QV_FRAME_GREY);
    qv_face_detect_in_image(session, frame);
    ASSERT_EQ(session->count, 1);
    EXPECT_EQ(qv_face_recognize_single_in_image(nullptr, frame, 0, nullptr), -1);
    // One face was found, so index 0 is the only valid one and 1 is out of range. The sign matters
    // in these four checks: a missing frame gives 32, but a bad index -32.
    EXPECT_EQ(qv_face_recognize_single_in_image(session, frame, 1, nullptr), -32);
    EXPECT_EQ(qv_face_recognize_single_in_image(session, nullptr, 0, nullptr), 32);
    EXPECT_EQ(qv_face_recognize_single_in_image(session, frame, 0, nullptr), -4);
    EXPECT_EQ(session->records[0].eyes_done, 1);
}

TEST(FaceApi, ABadDescriptorIsLoggedAndChangesNoResult)
{
    const FaceSession session = quietSession();
    const FaceFrame frame(smallPortrait(), QV_FRAME_YUY2);
    qv_face_detect_in_image(session.get(), frame);
    ASSERT_EQ(session->count, 1);
    const qv_face_record before = session->records[0];

    // Each case spoils one field of a good descriptor through a member pointer. A YUY2 row of 120
    // pixels takes 240 bytes, so a stride of 239 is one byte short.
    const struct {
        int32_t qv_frame_descr::*field;
        int value;
        const char* message;
    } cases[] = {
        {&qv_frame_descr::layout, 6, "] unsupported format(-32:6)"},
        {&qv_frame_descr::layout, -1, "err(-32)"},
        {&qv_frame_descr::width, 0, "image converting err(-4)"},
        {&qv_frame_descr::width, INT_MAX, "err(-4)"},
        {&qv_frame_descr::height, -100, "err(-4)"},
        {&qv_frame_descr::stride, 239, "err(-4)"},
        {&qv_frame_descr::stride, INT_MAX, "err(-4)"},
    };
    for (const auto& fault : cases) {
        qv_frame_descr bad = *static_cast<const qv_frame_descr*>(frame);
        bad.*fault.field = fault.value;
        // The log covers all four calls together, so the message has to appear at least once,
        // while the checks on count and record hold for every call.
        const std::string log = logOf(session.get(), 0, [&] {
            qv_face_detect(session.get(), &bad);
            qv_face_detect_in_image(session.get(), &bad);
            qv_face_eye_detect(session.get(), &bad);
            qv_face_mouth_detect(session.get(), &bad);
        });
        EXPECT_TRUE(contains(log, fault.message)) << log;
        EXPECT_FALSE(contains(log, "FD_IN")) << "that is above the threshold";
        EXPECT_EQ(session->count, 1);
        EXPECT_EQ(std::memcmp(session->records, &before, sizeof before), 0);
    }
}

TEST(FaceApi, EyeDetectionDistrustsTheCallersRecords)
{
    const FaceSession session = quietSession();
    const FaceFrame blank(sim::Picture(64, 48, 1, 90), QV_FRAME_NV12);
    // A count far beyond the array must not lead the loops past QV_FACE_MAX_FACES records.
    session->count = INT_MAX;
    // These are marked as done, and -7 is a value that detection on this frame must not produce,
    // so an overwritten record would show.
    for (int index = 4; index < QV_FACE_MAX_FACES; ++index)
        session->records[index] = {.eye1_x = -7, .eyes_done = 1};
    // The extremes make a plain width overflow, as INT_MAX - INT_MIN does not fit in an int. The
    // next records lie outside the 64 by 48 picture, have their corners swapped, and are ordinary
    // but blank.
    session->records[0] = {INT_MIN, INT_MIN, INT_MAX, INT_MAX, INT_MIN};
    session->records[1] = {500, 500, 600, 600, 45};
    session->records[2] = {40, 40, 10, 10, 0};
    session->records[3] = {10, 4, 50, 44, 0};
    qv_face_eye_detect(session.get(), blank);
    qv_face_mouth_detect(session.get(), blank);

    for (int index = 0; index < 4; ++index) {
        const qv_face_record& face = session->records[index];
        EXPECT_EQ(face.eyes_done, 1);
        EXPECT_EQ(session->eyes_reliable[index], 0);
        EXPECT_TRUE(std::min({face.eye1_x, face.eye1_y, face.eye2_x, face.eye2_y}) >= 0 &&
                    std::max(face.eye1_x, face.eye2_x) < 64 && std::max(face.eye1_y, face.eye2_y) < 48);
    }
    EXPECT_EQ(session->records[4].eye1_x, -7) << "its eyes were done";
}

TEST(FaceApi, ProfilesAndStampsTheTime)
{
    using namespace std::chrono_literals;
    const FaceSession session = quietSession();
    // The largest time comes second, so a maximum that merely kept the last value would print 2
    // and not 3. The sum is 6 and the average 2.
    for (const auto elapsed : {1ms, 3ms, 2ms})
        face::Measurement::record(face::ProfileSlot::EyeDetect, "eyes", elapsed);
    const std::string log = logOf(session.get(), 1, [] {
        face::prof_print();
        // 12 s and 999.6 ms make 12999.6 ms, so the expected 13000 shows rounding, where cutting
        // off would give 12999.
        face::prof_print_timestamp("FD_OUT", 2, std::chrono::system_clock::time_point(12s + 999'600us));
    });
    EXPECT_TRUE(contains(
        log, "[455] CALL_CNT(    3) ACC_TIME(    6.000), MIN(    1.000), MAX(    3.000) AVG(    2.000ms) - eyes"))
        << log;
    EXPECT_FALSE(contains(log, "[451]"));
    EXPECT_TRUE(contains(log, "] @@### [FD_OUT] 13000 - 2"));
}

TEST(FaceApi, SessionsRunSideBySide)
{
    const FaceFrame frame(smallPortrait(), QV_FRAME_NV12);
    const FaceSession sessions[] = {quietSession(), quietSession(), quietSession()};
    const auto analyse = [&](qv_face_session* session) {
        for (int repeat = 0; repeat < 5; ++repeat) {
            qv_face_detect_in_image(session, frame);
            qv_face_eye_detect(session, frame);
            qv_face_mouth_detect(session, frame);
        }
    };
    {
        const std::jthread first(analyse, sessions[0].get());
        const std::jthread second(analyse, sessions[1].get());
    }
    // The threads were joined at the end of the block above, so this session runs alone and gives
    // the result that the two concurrent ones are compared with.
    analyse(sessions[2].get());
    ASSERT_EQ(sessions[2]->count, 1);
    for (const int index : {0, 1})
        EXPECT_EQ(std::memcmp(sessions[index]->records, sessions[2]->records, sizeof(qv_face_record)), 0);
}

} // namespace
} // namespace qv::test

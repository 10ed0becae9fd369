/*
 * Checks the learner on made-up codes and then the whole library on photographs kept out of
 * training. The first test hides two telling features among 70 and expects the learner to pick
 * them with one thread and to give the same tables with three. The second draws scenes from the
 * photographs, finds the faces through the public interface and holds the rates against fixed
 * limits.
 */
#include "face/train/learner.h"
#include "face/train/scenes.h"
#include "tests/face/session.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

namespace qv::face::train {
namespace {

TEST(FaceTraining, LearnsTheTellingFeaturesWhateverTheThreadCount)
{
    constexpr int kCandidates = 70;
    Random random(3);
    Samples positives(kCandidates), negatives(kCandidates);
    for (int count = 0; count < 2000; ++count) {
        std::generate_n(negatives.add(), kCandidates, [&] { return random.integer(0, 7); });
        std::uint16_t* codes = positives.add();
        std::generate_n(codes, kCandidates, [&] { return random.integer(0, 7); });
        // Positives use only two of the eight codes here and four at feature 66, while negatives
        // use all eight. Feature 41 therefore tells more and must be chosen first.
        codes[41] %= 2;
        codes[66] %= 4;
    }
    const auto learn = [&](int threads) {
        setThreadCount(threads);
        // Each run gets a fresh generator with the same seed, so only the number of threads can
        // make the results differ.
        Random seeded(1);
        return selectFeatures({positives, negatives, 8}, {}, 2, seeded);
    };
    const Tables tables = learn(1);
    EXPECT_EQ(tables.features, (std::vector{41, 66}));
    EXPECT_LT(tables.cost(positives[0]), 0);
    EXPECT_EQ(tables.entries, learn(3).entries);
}

std::vector<SeenFace> findThroughApi(const sim::Picture& picture)
{
    // Each picture gets a new session, so no tracks or settings pass from one scene to the next.
    const test::FaceSession session = test::quietSession();
    const test::FaceFrame frame(picture, QV_FRAME_NV12);
    qv_face_detect_in_image(session.get(), frame);
    qv_face_eye_detect(session.get(), frame);
    std::vector<SeenFace> seen;
    for (const qv_face_record& face : std::span(session->records, session->count))
        seen.push_back(
            {{face.left, face.top, face.right, face.bottom}, {face.eye1_x, face.eye1_y}, {face.eye2_x, face.eye2_y}});
    return seen;
}

TEST(FacePhotographSweep, FindsPeopleThatTrainingHasNeverSeen)
{
    // Without the photographs the test is skipped, not failed, so the rest of the suite still runs
    // where they are absent.
    if (!std::filesystem::exists(QV_PHOTOGRAPHS))
        GTEST_SKIP() << "the photographs are not in " QV_PHOTOGRAPHS;
    constexpr int kScenes = 300;
    const DataSet heldOut(QV_PHOTOGRAPHS, Split::HeldOut);
    const Accuracy withFace = measure(findThroughApi, heldOut, SceneKind::Plain, kScenes);
    const Accuracy empty = measure(findThroughApi, heldOut, SceneKind::Empty, kScenes);
    std::printf("%d scenes each: %.1f%% of the faces found, %.1f%% of them with both eyes; false faces a scene %.3f "
                "beside a face, %.3f in an empty scene\n",
                kScenes, 100 * withFace.found, 100 * withFace.eyesPlaced, withFace.falseFaces, empty.falseFaces);
    EXPECT_GE(withFace.found, 0.97);
    EXPECT_GE(withFace.eyesPlaced, 0.9);
    EXPECT_LE(withFace.falseFaces, 0.05);
    // OpenCV's LBP cascade finds 0.16 false faces in an empty everyday scene.
    EXPECT_LT(empty.falseFaces, 0.16);
}

} // namespace
} // namespace qv::face::train

// A still search at three rolls, and a preview frame, against one upright search by OpenCV's LBP cascade.
#include "bench/face_peers.h"
#include "bench/figures.h"
#include "sim/drawing/face.h"
#include "sim/support/random.h"
#include "tests/face/session.h"

namespace {

/// A face before overlapping patches of all sizes, which have the edges and the statistics of a cluttered room.
sim::Picture scene()
{
    // The fixed seed gives both contenders the same scene, although each draws its own.
    sim::Random random(1);
    sim::Picture picture(640, 480, 1, 128);
    for (int patch = 1; patch <= 1500; ++patch) {
        // Patches shrink as they are laid, so that small ones stay visible on top. The first has
        // sides up to 6 + 3000 / 11 = 278, the last up to 6 + 3000 / 1510 = 7.
        const int size = 6 + 3000 / (patch + 10);
        // A patch may start 20 pixels outside the picture. The intersection clips it, and an empty
        // one has no rows, so the loop below writes nothing.
        const cv::Rect area = cv::Rect(random.integer(-20, 639), random.integer(-20, 479), random.integer(2, size),
                                       random.integer(2, size)) &
                              cv::Rect(0, 0, 640, 480);
        const int grey = random.integer(30, 220);
        for (int y = area.y; y < area.br().y; ++y)
            std::fill_n(&picture.at(area.x, y), area.width, static_cast<std::uint8_t>(grey));
    }
    sim::drawFace(picture, {.centre = {300, 220}, .side = 120});
    for (std::uint8_t& pixel : picture.pixels)
        pixel = cv::saturate_cast<std::uint8_t>(pixel + random.normal(2));
    return picture;
}

template <auto detect>
void ours(benchmark::State& state)
{
    const qv::test::FaceSession session = qv::test::quietSession();
    const qv::test::FaceFrame frame(scene(), QV_FRAME_NV12);
    // Calls run untimed until the session reports a face, 60 at most. The timed loop then measures
    // a session that already has one.
    for (int warmUp = 0; warmUp < 60 && session->count == 0; ++warmUp)
        detect(session.get(), frame);
    for (auto _ : state)
        detect(session.get(), frame);
    if (session->count == 0)
        state.SkipWithError("the face was not found");
}

void lbpCascade(benchmark::State& state)
{
    cv::setNumThreads(1);
    bench::PeerCascade cascade(bench::kLbpCascade);
    const sim::Picture picture = scene();
    // An untimed search first, so that one-time costs of the first call stay out of the loop.
    cascade.find(picture);
    for (auto _ : state)
        benchmark::DoNotOptimize(cascade.find(picture));
}

const bench::Figure still("Face search of a 640x480 still", ours<qv_face_detect_in_image>, "OpenCV LBP cascade",
                          lbpCascade, 0.5);
const bench::Figure preview("Face preview frame of 640x480", ours<qv_face_detect>, "OpenCV LBP cascade", lbpCascade,
                            0.02);

} // namespace

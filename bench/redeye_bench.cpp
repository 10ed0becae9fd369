// One red eye, in a small picture and in a large one: the picture's size must not matter. And the whole pipe on a
// camera's still with two faces, where the correction must be a small part of the face search.
#include "bench/figures.h"
#include "sim/drawing/face.h"
#include "tests/redeye/support.h"

#include <qv/face.h>
#include <qv/ipf.h>

#include <cstdlib>

namespace {

constexpr double kBudgetMs = 5;

bench::Body oneEye(int width, int height, float pupilRadius)
{
    return [=](benchmark::State& state) {
        sim::Picture closeUp = sim::skinPicture(400, 400);
        drawEye(closeUp, {.x = 200, .y = 200, .pupilRadius = pupilRadius});
        addNoise(closeUp, 2, 1);
        sim::Still still(sim::skinPicture(width, height), sim::Still::I420);
        still.paste({closeUp, sim::Still::I420}, 0, 0);
        for (auto _ : state)
            if (!qv::test::correct(qv::test::frameOf(still), {200, 200}))
                state.SkipWithError("the eye was not corrected");
    };
}

/// 5 megapixels, NV12 as the image pin gives it, with two faces whose pupils are red.
sim::Still stillWithTwoFaces()
{
    sim::Picture picture(2592, 1944, 3, 150);
    for (const float x : {900.0f, 1700.0f})
        drawFace(picture, {.centre = {x, 900}, .side = 400, .pupil = sim::DrawnEye::kRedPupil, .pupilShare = 0.7f});
    addNoise(picture, 1, 1);
    return {picture, sim::Still::Nv12};
}

/// Face analysis logs its timings to standard output, which holds the figures.
void quieten()
{
    qv_face_session quiet{};
    qv_face_set_debug_level(&quiet, -1);
}

bench::Body wholePipe()
{
    return [still = stillWithTwoFaces()](benchmark::State& state) mutable {
        const qv_frame_descr frame = qv::test::frameOf(still);
        quieten();
        for (auto _ : state) {
            qv_ipf_pipe* pipe = nullptr;
            qv_frame_descr* corrected = nullptr;
            qv_ipf_pipes_auto_redeye_create(&pipe, &frame);
            qv_ipf_pipes_auto_redeye_configure(pipe);
            qv_ipf_pipes_auto_redeye_execute(pipe, &corrected);
            qv_ipf_pipes_auto_redeye_destroy(pipe);
            if (!corrected ||
                std::equal(still.bytes.begin(), still.bytes.end(), static_cast<const std::uint8_t*>(corrected->data)))
                state.SkipWithError("no eye was corrected");
            if (corrected)
                std::free(corrected->data);
            std::free(corrected);
        }
    };
}

/// What the pipe's two face engines do, each with a session of its own, without the pipe or the correction.
bench::Body faceSearch()
{
    return [still = stillWithTwoFaces()](benchmark::State& state) mutable {
        const qv_frame_descr frame = qv::test::frameOf(still);
        quieten();
        for (auto _ : state) {
            qv_face_session* const faces = qv_face_init(nullptr);
            qv_face_session* const eyes = qv_face_init(nullptr);
            qv_face_detect_in_image(faces, &frame);
            eyes->count = faces->count;
            std::copy_n(faces->records, faces->count, eyes->records);
            qv_face_eye_detect(eyes, &frame);
            if (eyes->count != 2)
                state.SkipWithError("the two faces were not found");
            qv_face_uninit(eyes);
            qv_face_uninit(faces);
        }
    };
}

const bench::Figure pipe("Red-eye pipe on 5 megapixels with two faces", wholePipe(), "the face search alone",
                         faceSearch(), 1.2);
const bench::Figure typical("Red eye of radius 10 at 8 megapixels", oneEye(3264, 2448, 10), kBudgetMs);
const bench::Figure large("Red eye of radius 20 at 8 megapixels", oneEye(3264, 2448, 20), kBudgetMs);
const bench::Figure growth("Red eye at 8 megapixels", oneEye(3264, 2448, 10), "the same at VGA", oneEye(640, 480, 10),
                           1.5);

} // namespace

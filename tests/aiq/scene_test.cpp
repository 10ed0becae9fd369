/*
 * Checks which scene the library reports, and after how many frames, out of those enabled in
 * sceneMask. Scenes rendered by the simulator go through exposure, white balance and detection in
 * the order a camera would drive them. Easel takes the other path: it draws colour and focus grids
 * cell by cell, adds exposure, focus distance and faces, and hands them straight to the library
 * before each detection run. Detection carries state from frame to frame, so the number of frames
 * shown, and whether a rig is reused, is part of each expectation.
 */
#include "tests/aiq/rig.h"

#include <gtest/gtest.h>

#include <functional>

namespace qv::test {
namespace {

/// Lets the exposure settle unobserved, then counts the frames until a scene is reported.
void expectOnEighthFrame(sim::Scene scene, double lux, qv_aiq_scene expected)
{
    Rig rig(std::move(scene));
    rig.camera.light.lux = lux;
    rig.camera.light.kelvin = 6500;
    rig.runAe();
    rig.camera.lens.position = static_cast<int>(sim::module::focusPosition(1000));
    for (int i = 0; i < 45; ++i) {
        rig.expose();
        rig.runAe();
        rig.runAwb();
        // With an empty mask these 45 frames add nothing towards a scene. With bits set here, the
        // scene would already be reported on frame 1 of the count below.
        rig.sceneMask = QV_AIQ_SCENE_NONE;
        rig.runDsd();
    }
    rig.sceneMask = ~0U;
    for (int frame = 1; frame <= 9; ++frame) {
        rig.expose();
        rig.runAe();
        rig.runAwb();
        // Seven frames must stay silent, the eighth reports, and the ninth shows that the report
        // holds.
        EXPECT_EQ(rig.runDsd(), frame < 8 ? 0 : expected) << "scene " << expected << ", frame " << frame;
    }
}

TEST(Scene, DrawnScenesAreClassifiedOnTheEighthFrame)
{
    const sim::Surface ground{sim::surface::kFoliage, 1000, 1};
    const sim::Area top{0, 0, 1, 0.4};
    expectOnEighthFrame(sim::Scene(ground).fill(top, {sim::surface::kSky}), 80'000, QV_AIQ_SCENE_LANDSCAPE);
    expectOnEighthFrame(sim::Scene({sim::surface::kGrey, 1000, 30}).fill(top, {{2, 2, 2}}), 1000,
                        QV_AIQ_SCENE_BACKLIGHT);
    expectOnEighthFrame(sim::Scene::chart(), 3, QV_AIQ_SCENE_LOW_LIGHT);
    // The control case: the same chart as in low light and every bit enabled, yet in bright light
    // no scene is reported.
    expectOnEighthFrame(sim::Scene::chart(), 80'000, QV_AIQ_SCENE_NONE);
}

struct Cell {
    int level = 100;
    int response = 100;
    int redExcess = 0;
};
using Drawing = std::function<Cell(int x, int y, int frame)>;

/// Statistics drawn cell by cell on 40 x 30. The colour grid may be coarser.
class Easel : public Rig {
public:
    Easel() : Rig(sim::Scene(), {.maxGridWidth = 40, .maxGridHeight = 30}) { af = {.distance_mm = 3000}; }

    int exposureUs = 10'000;
    // Keeps one colour cell in every colorStep columns and rows. It must divide both 40 and 30, or
    // the cells kept would not match the grid size passed on: 2 gives 20 x 15 = 300 cells, while 3
    // would keep 14 x 10 cells under a declared 13 x 10.
    int colorStep = 1;

    qv_aiq_scene show(const Drawing& drawing, int frames = 10)
    {
        qv_aiq_scene scene = QV_AIQ_SCENE_NONE;
        // frame_ runs on across calls, so the time stamps keep rising by 33'333 us and a moving
        // drawing continues where the last call stopped.
        for (int i = 0; i < frames; ++i, ++frame_) {
            std::vector<qv_aiq_color_cell> cells;
            std::vector<std::int32_t> responses;
            for (int y = 0; y < 30; ++y) {
                for (int x = 0; x < 40; ++x) {
                    const Cell cell = drawing(x, y, frame_);
                    const auto level = static_cast<std::uint8_t>(cell.level);
                    responses.push_back(cell.response);
                    if (x % colorStep == 0 && y % colorStep == 0)
                        cells.push_back({level, static_cast<std::uint8_t>(level + cell.redExcess), level, level, 0});
                }
            }
            const qv_aiq_color_grid color{cells.data(), static_cast<std::uint16_t>(40 / colorStep),
                                          static_cast<std::uint16_t>(30 / colorStep)};
            const qv_aiq_focus_grid focus{40, 30, 16, 16, responses.data(), responses.data()};
            qv_aiq_exposure exposure{exposureUs, 1, 1, -1, exposureUs};
            const qv_aiq_ae_output ae{.exposure = &exposure};
            const qv_face_list list{static_cast<std::int32_t>(faces.size()), faces.data()};
            const qv_aiq_frame_statistics input{
                1'000'000U + frame_ * 33'333U, &ae, nullptr, &color, &focus, nullptr, nullptr, &list};
            EXPECT_EQ(qv_aiq_statistics_set(handle(), &input), QV_OK);
            scene = runDsd();
        }
        return scene;
    }

private:
    int frame_ = 0;
};

Cell wall(int, int, int)
{
    return {};
}

Cell page(int x, int y, int)
{
    // Print is a single row of strong response, 20 levels darker than the paper. Row 4 gives level
    // 180 and response 9000 from x = 3 to 36, row 5 gives 200 and 100.
    const bool ink = y % 4 == 0 && x > 2 && x < 37;
    const bool heading = y < 3;
    return {heading ? 100 : 200 - (ink ? 20 : 0), ink ? 9000 : 100};
}

/// Bars inside a shape, given in coordinates turned about the middle of the frame.
Drawing bars(double degrees, const std::function<bool(double, double)>& inside, int redExcess = 0)
{
    // Only the outline turns. The stripes stay upright and two cells wide, because they are chosen
    // from x itself: x = 2 and 3 give 40, x = 4 and 5 give 180.
    return [=](int x, int y, int) {
        const double angle = degrees * 3.14159 / 180;
        const double along = (x - 20) * std::cos(angle) + (y - 15) * std::sin(angle);
        const double across = (y - 15) * std::cos(angle) - (x - 20) * std::sin(angle);
        return inside(along, across) ? Cell{x / 2 % 2 ? 40 : 180, 9000, redExcess} : Cell{200, 100};
    };
}

TEST(Scene, PrintIsRecognisedByItsShapeAndDistance)
{
    const auto box = [](double x, double y) { return std::abs(x) < 14 && std::abs(y) < 5; };
    const auto cross = [](double x, double y) {
        return std::min(std::abs(x), std::abs(y)) < 2.5 && std::max(std::abs(x), std::abs(y)) < 12;
    };
    const auto shadedPage = [](int x, int y, int) {
        return Cell{page(x, y, 0).level - (x < 10 ? 45 : 0), page(x, y, 0).response};
    };
    struct Case {
        const char* name;
        Drawing drawing;
        std::uint32_t distanceMm;
        qv_aiq_scene wanted;
        bool found;
        int colorStep = 1;
    };
    // Distances sit on both sides of each limit: a page counts at 500 but not at 501, a barcode at
    // 199 but not at 200. The page on its side reads page(y + 4, x), whose first argument stays
    // within 4 to 33, so its lines run the full height.
    const std::vector<Case> cases{
        {"page", page, 500, QV_AIQ_SCENE_DOCUMENT, true},
        {"page on its side", [](int x, int y, int) { return page(y + 4, x, 0); }, 300, QV_AIQ_SCENE_DOCUMENT, true},
        {"page, coarse colours", page, 300, QV_AIQ_SCENE_DOCUMENT, true, 2},
        {"far page", page, 501, QV_AIQ_SCENE_DOCUMENT, false},
        {"uneven paper", shadedPage, 300, QV_AIQ_SCENE_DOCUMENT, false},
        {"wall", wall, 300, QV_AIQ_SCENE_DOCUMENT, false},
        {"barcode", bars(0, box), 199, QV_AIQ_SCENE_BARCODE, true},
        {"turned barcode", bars(30, box), 150, QV_AIQ_SCENE_BARCODE, true},
        {"turned back, coarse colours", bars(-35, box), 150, QV_AIQ_SCENE_BARCODE, true, 2},
        {"far barcode", bars(0, box), 200, QV_AIQ_SCENE_BARCODE, false},
        {"red bars", bars(0, box, 40), 150, QV_AIQ_SCENE_BARCODE, false},
        {"cross", bars(0, cross), 150, QV_AIQ_SCENE_BARCODE, false}};
    Easel easel;
    for (const Case& c : cases) {
        easel.sceneMask = c.wanted;
        easel.af->distance_mm = c.distanceMm;
        easel.colorStep = c.colorStep;
        // One easel serves all the cases, so twenty frames must be enough to drop the previous
        // result and confirm the new one. The mask holds just the wanted scene, which keeps other
        // scenes out of the answer.
        EXPECT_EQ(easel.show(c.drawing, 20), c.found ? c.wanted : 0) << c.name;
    }
}

TEST(Scene, FacesAreJudgedBySizeLightAndMask)
{
    constexpr int kDarkUs = 2'000'000;
    constexpr qv_aiq_scene kPortraits = QV_AIQ_SCENE_CLOSE_UP_PORTRAIT | QV_AIQ_SCENE_LOWLIGHT_PORTRAIT;
    Easel easel;
    const auto with = [&](int size, qv_aiq_scene mask, int exposureUs, std::uint32_t distanceMm = 3000) {
        // The small face stands first in the list, so the larger one behind it has to be found by
        // its size.
        easel.faces = {{0, 0, 100, 100}, {1000, 1000, 1000 + size, 2000}};
        easel.sceneMask = mask;
        easel.exposureUs = exposureUs;
        easel.af->distance_mm = distanceMm;
        // The easel keeps its history between calls. Sixteen frames let the old scene go and the
        // new one settle, eight each, as the fireworks test measures.
        return easel.show(wall, 16);
    };
    EXPECT_EQ(with(2048, kPortraits, 10'000), QV_AIQ_SCENE_CLOSE_UP_PORTRAIT);
    EXPECT_EQ(with(2047, kPortraits, 10'000), QV_AIQ_SCENE_NONE);
    // In the dark the low-light portrait wins if its bit is set. With that bit masked out, the
    // same face falls back to a close-up.
    EXPECT_EQ(with(2048, kPortraits, kDarkUs), QV_AIQ_SCENE_LOWLIGHT_PORTRAIT);
    EXPECT_EQ(with(2048, QV_AIQ_SCENE_CLOSE_UP_PORTRAIT, kDarkUs), QV_AIQ_SCENE_CLOSE_UP_PORTRAIT);
    EXPECT_EQ(with(2048, ~0U, 10'000, 1500), QV_AIQ_SCENE_BABY);
    EXPECT_EQ(with(2048, ~0U, 10'000, 1501), QV_AIQ_SCENE_CLOSE_UP_PORTRAIT);
    // Cut to 16 bits, this distance would read as 1500 and come out as a baby.
    EXPECT_EQ(with(2048, ~0U, 10'000, 65536 + 1500), QV_AIQ_SCENE_CLOSE_UP_PORTRAIT) << "beyond 16 bits is far";
}

TEST(Scene, FireworksAndActionShowOverTime)
{
    const auto bursts = [](int x, int y, int frame) { return Cell{frame % 2 && x < 8 && y < 8 ? 255 : 3}; };
    Easel night;
    night.af.reset(); // a fixed-focus camera looks far
    night.exposureUs = 200'000;
    night.sceneMask = QV_AIQ_SCENE_FIREWORK;
    // The numbers fit 24 frames of history followed by eight qualifying frames in a row: frame 31
    // is still silent and frame 32 reports. Leaving the scene takes eight frames as well.
    EXPECT_EQ(night.show(bursts, 24 + 7), QV_AIQ_SCENE_NONE);
    EXPECT_EQ(night.show(bursts, 1), QV_AIQ_SCENE_FIREWORK);
    EXPECT_EQ(night.show(wall, 7), QV_AIQ_SCENE_FIREWORK);
    EXPECT_EQ(night.show(wall, 1), QV_AIQ_SCENE_NONE);

    // Stripes six cells wide move three cells a frame, so half of the cells change their response
    // each time and the pattern repeats after four frames.
    const auto passing = [](int x, int, int frame) { return Cell{100, (x + 3 * frame) / 6 % 2 ? 9000 : 500}; };
    Easel street;
    street.sceneMask = QV_AIQ_SCENE_ACTION;
    EXPECT_EQ(street.show(passing, 24), QV_AIQ_SCENE_ACTION);
    EXPECT_EQ(street.show(wall, 40), QV_AIQ_SCENE_NONE);
    // All cells flip on each frame, so frames two apart are identical and a comparison over that
    // gap would see no motion.
    const auto swinging = [](int, int, int frame) { return Cell{100, frame % 2 ? 9000 : 500}; };
    EXPECT_EQ(street.show(swinging, 24), QV_AIQ_SCENE_ACTION) << "motion is measured between successive frames";
}

TEST(Scene, NothingIsDetectedWithoutInput)
{
    const Rig rig;
    for (int frame = 0; frame < 20; ++frame) {
        const qv_aiq_frame_statistics empty{};
        // The first ten frames run before any statistics are given, the other ten with a structure
        // whose pointers are all null.
        if (frame >= 10)
            qv_aiq_statistics_set(rig.handle(), &empty);
        EXPECT_EQ(rig.runDsd(), QV_AIQ_SCENE_NONE);
    }
}

} // namespace
} // namespace qv::test

// One red eye, in a small picture and in a large one: the picture's size must not matter.
#include "bench/figures.h"
#include "tests/redeye/support.h"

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

const bench::Figure typical("Red eye of radius 10 at 8 megapixels", oneEye(3264, 2448, 10), kBudgetMs);
const bench::Figure large("Red eye of radius 20 at 8 megapixels", oneEye(3264, 2448, 20), kBudgetMs);
const bench::Figure growth("Red eye at 8 megapixels", oneEye(3264, 2448, 10), "the same at VGA", oneEye(640, 480, 10),
                           1.5);

} // namespace

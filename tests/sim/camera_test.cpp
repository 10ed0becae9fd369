// The other tests trust the simulated camera, so it is held to its physics here.
#include "sim/camera/camera.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace sim {
namespace {

using module::kBlue;
using module::kGreenRed;
using module::kRed;

// Where a statistics cell keeps its clipped share, read through mean() like a colour: 0 when
// nothing clips, 255 when everything does.
constexpr int kClipped = 4;

// Mean green of the latest frame, so call step() first.
double green(Camera& camera, const Area& area = {})
{
    return camera.statistics(16, 12).mean(kGreenRed, area);
}

TEST(SimulatedCamera, ExposesThreeFramesLateAndClips)
{
    Camera camera;
    camera.lens.vignetting = false;
    const std::uint64_t start = camera.step().timeUs;
    const double before = green(camera);
    EXPECT_NEAR(before, 21.2, 0.5) << "18% grey, 1000 lux, 10 ms, f/2.4, ISO 100";

    // Twice the time and four times the gain make 8 times the level. The next two frames still
    // show the old exposure and the third shows the new one.
    camera.sensor.write(SensorRegisters::forExposure(20000, 4));
    for (const double factor : {1, 1, 8, 8}) {
        camera.step();
        EXPECT_NEAR(green(camera) / before, factor, 0.03 * factor);
    }
    // Four frames after the first, at 30 a second.
    EXPECT_EQ(camera.frame().timeUs - start, 133333u);
    // 8 times 21.2 is about 170, which is still below 255.
    EXPECT_EQ(camera.statistics(16, 12).mean(kClipped), 0);

    // Ten times the light would need about 1700, so every cell clips. Unlike the registers, light
    // acts on the very next frame.
    camera.light.lux = 10000;
    camera.step();
    EXPECT_EQ(green(camera), 255);
    EXPECT_EQ(camera.statistics(16, 12).mean(kClipped), 255);
}

TEST(SimulatedCamera, FlickerMakesBandsUnlessTheTimeIsAWholePeriod)
{
    Camera camera;
    camera.lens.vignetting = false;
    camera.light = {.lux = 8000, .mainsHz = 50};
    const auto rowLevels = [&](double exposureUs) {
        // preset, unlike write, shows in the very next frame, so one step is enough.
        camera.sensor.preset(SensorRegisters::forExposure(exposureUs));
        camera.step();
        const Statistics& statistics = camera.statistics(1, 64); // a row every 0.5 ms
        std::vector<int> levels;
        for (std::size_t i = 0; i < statistics.colour.size(); i += Statistics::kColourCellBytes)
            levels.push_back(statistics.colour[i]);
        return levels;
    };
    // Light on 50 Hz mains pulses 100 times a second, so the pattern repeats every 10 ms, or 20
    // rows. Row 43 is the last whose partner, row 63, exists.
    const std::vector<int> banded = rowLevels(5000);
    for (int row = 0; row < 44; ++row)
        EXPECT_NEAR(banded[row], banded[row + 20], 1);
    EXPECT_GT(std::ranges::max(banded), 1.4 * std::ranges::min(banded));
    // 10 ms gathers one whole pulse wherever a row starts, so the bands vanish.
    const std::vector<int> steady = rowLevels(10000);
    EXPECT_LE(std::ranges::max(steady) - std::ranges::min(steady), 2);
}

TEST(SimulatedCamera, FocusPeaksAtTheSubjectInStatisticsAndPicture)
{
    // The subject stands at the distance that position 300 focuses on, so the peak is known
    // beforehand.
    Camera camera(Scene({surface::kWhite, static_cast<float>(module::focusDistanceMm(300)), 1}));
    camera.view.crop = {0.48, 0.48, 0.52, 0.52};
    const auto sharpness = [&](int position) {
        camera.lens.position = position;
        camera.step();
        const Bayer bayer = camera.picture(48, 36);
        int edges = 0;
        // Two pixels back in a row lies the same colour of the mosaic, so the sum measures detail
        // and not the difference between colours.
        for (std::size_t i = 2; i < bayer.pixels.size(); ++i)
            edges += std::abs(bayer.pixels[i] - bayer.pixels[i - 2]);
        return std::pair{camera.statistics(1, 1).focusA[0], edges};
    };
    const auto [peak, peakEdges] = sharpness(300);
    for (const int position : {200, 400}) {
        const auto [response, edges] = sharpness(position);
        EXPECT_LT(response, peak / 3);
        EXPECT_LT(edges, peakEdges / 2);
    }
    // An inverted lens counts from the other end, so the mirrored position must give the same
    // peak.
    camera.lens.inverted = true;
    EXPECT_NEAR(sharpness(module::kMaxLensPosition - 300).first, peak, peak * 0.02);
}

TEST(SimulatedCamera, StatisticsAndPictureAgreeUnderMixedLight)
{
    Camera camera(Scene().fill({0.5, 0, 1, 1}, {surface::kSkin, 500}));
    camera.light = {.lux = 1500, .kelvin = 2856};
    camera.flash = Flash::Main;
    camera.view.shiftX = 0.25;
    camera.step();
    const Statistics& statistics = camera.statistics(8, 6);
    const Bayer bayer = camera.picture(64, 48);
    // Each of the 8 by 6 cells covers 8 by 8 pixels, or 16 mosaic quads. Cell 10 is column 2 of
    // row 1 and starts at pixel (16, 8).
    for (int cell = 0; cell < 48; ++cell)
        for (const int channel : {kGreenRed, kRed, kBlue}) {
            double sum = 0;
            for (int quad = 0; quad < 16; ++quad)
                sum += bayer.at(cell % 8 * 8 + quad % 4 * 2 + channel % 2, cell / 8 * 8 + quad / 4 * 2 + channel / 2);
            // The picture still holds the black level, so it is taken off before scaling to the
            // 8-bit range of the statistics.
            const double level = (sum / 16 - module::kBlackLevel) / (module::kWhiteLevel - module::kBlackLevel) * 256;
            EXPECT_NEAR(statistics.colour[cell * Statistics::kColourCellBytes + channel], level, 1 + 0.03 * level);
        }
    // The shift moves the skin from 0.5 to 1 over to 0.25 to 0.75, so the first area lies within
    // it and the second on the background, which gets less of the flash.
    EXPECT_GT(green(camera, {0.25, 0, 0.5, 1}), 3 * green(camera, {0, 0, 0.25, 1})) << "the near half, shifted left";
}

} // namespace
} // namespace sim

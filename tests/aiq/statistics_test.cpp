/*
 * Checks the figures the library derives from a frame's colour and focus grids, from histograms
 * and brightness to focus windows, bright regions and colour look-ups. Most tests edit an Input,
 * pass its frame to StatisticsHandler::set and query the FrameStatistics that comes back. Expected
 * values are worked out by hand or by a plainer method such as sorting or flood fill. The handler
 * keeps state between frames, such as the metering map, the filtered brightness and earlier grids,
 * so the order of the set calls matters within a test.
 */
#include "aiq/statistics/region_labels.h"
#include "aiq/statistics/statistics_handler.h"
#include "tests/support/allocations.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <random>

namespace qv::aiq {
namespace {

/// One frame's input, to be edited. It starts grey, smooth and exposed for 10 ms.
struct Input {
    // The grids, ae and frame hold pointers into this same object, so a copied Input would still
    // describe its source. cells and responses are declared first because color and focus take
    // their data pointers during construction.
    explicit Input(int width = 80, int height = 60, int level = 100)
        : cells(static_cast<std::size_t>(width * height)),
          responses(cells.size(), 100), color{cells.data(), static_cast<std::uint16_t>(width),
                                              static_cast<std::uint16_t>(height)},
          focus{color.width, color.height, 16, 16, responses.data(), responses.data()}
    {
        fill({0, 0, width, height}, level);
    }

    // Coordinates are cells, with right and bottom excluded. Nothing is clipped, so callers must
    // stay inside the grid.
    void fill(const qv_aiq_rect& area, int level, std::int32_t response = 100)
    {
        const auto value = static_cast<std::uint8_t>(level);
        for (int y = area.top; y < area.bottom; ++y) {
            for (int x = area.left; x < area.right; ++x) {
                cells[y * color.width + x] = {value, value, value, value, 0};
                responses[y * color.width + x] = response;
            }
        }
    }

    std::vector<ColorCell> cells;
    std::vector<std::int32_t> responses;
    qv_aiq_color_grid color;
    qv_aiq_focus_grid focus;
    qv_aiq_exposure exposure{10000, 1, 1, -1, 10000, 0, 100};
    qv_aiq_flash_setting flash{};
    qv_aiq_ae_output ae{nullptr, &exposure, nullptr, &flash};
    qv_aiq_frame_statistics frame{0, &ae, nullptr, &color, &focus};
};

const tuning::CalibrationSet kUncalibrated;
constexpr GridSize kMaxGrid{150, 150};

TEST(Statistics, GridsAreAcceptedByCellCountAndFlashFramesKeptApart)
{
    StatisticsHandler handler(kUncalibrated, kMaxGrid);
    // The limit counts cells, not sides: 160 x 100 = 16'000 fits into 150 x 150 = 22'500 although
    // it is wider, while the 200 x 120 = 24'000 further down does not.
    Input wide(160, 100, 40);
    std::vector<qv_face_record> records(25);
    const qv_face_list faces{25, records.data()};
    wide.frame.faces = &faces;
    const FrameStatistics& ambient = handler.set(wide.frame);
    EXPECT_EQ(ambient.faces().size(), 10U);

    Input lit(20, 10, 200);
    lit.flash.state = QV_AIQ_FLASH_PRE;
    const FrameStatistics& flash = handler.set(lit.frame);
    wide.fill({0, 0, 160, 100}, 0); // the library has its own copy
    EXPECT_EQ(flash.histograms()->weighted.meanLevel, 200);
    // The pre-flash frame is stored beside the last ambient one, which stays reachable through
    // primary() with its own mean of 40.
    EXPECT_EQ(flash.primary().histograms()->weighted.meanLevel, 40);

    const Input oversize(200, 120);
    const FrameStatistics& blind = handler.set(oversize.frame);
    // An oversize grid is dropped whole: optional results are empty, plain numbers are 0, and the
    // frame counts as low light.
    EXPECT_FALSE(blind.colorGrid() || blind.focusGrid() || blind.histograms() || blind.lumaMap());
    EXPECT_FALSE(blind.brightRegions() || blind.focusWindows({}) || blind.regionLuma({0, 0, 8192, 8192}));
    EXPECT_EQ(blind.brightness() + blind.sceneChange() + blind.focusChange(), 0);
    EXPECT_TRUE(blind.isLowLight());
}

TEST(Statistics, PercentilesAndMeansAgreeWithSortingEvenWithAFullList)
{
    StatisticsHandler handler(kUncalibrated, kMaxGrid);
    const auto fraction = [](int i) { return static_cast<float>(i) / 20; };
    // The list holds twenty fractions. Nineteen go in here, each offered twice, and the repeat is
    // accepted without taking a place. So 1/20 still fits, and 0.123 finds the list full.
    for (int i = 20; i > 1; --i) {
        EXPECT_TRUE(handler.registerPercentile(fraction(i)));
        EXPECT_TRUE(handler.registerPercentile(fraction(i)));
    }
    EXPECT_TRUE(handler.registerPercentile(fraction(1)));
    EXPECT_FALSE(handler.registerPercentile(0.123F));

    Input input(40, 25);
    std::mt19937 random(1);
    std::vector<int> reds;
    double redSum = 0;
    for (ColorCell& cell : input.cells) {
        // About one cell in eight is forced to 0, so that the lowest percentiles fall on level 0,
        // which is reported as 1.
        cell.r = random() % 8 == 0 ? 0 : static_cast<std::uint8_t>(random());
        reds.push_back(cell.r);
        redSum += cell.r;
    }
    std::sort(reds.begin(), reds.end());
    const qv_aiq_awb_output white{0.5F, 0.8F};
    input.frame.awb_output = &white;

    const Histograms& histograms = *handler.set(input.frame).histograms();
    // With 1000 cells, fraction i / 20 is the sorted value of rank 50 i: for i = 3 that is index
    // 149.
    for (int i = 1; i <= 20; ++i)
        EXPECT_EQ(histograms.raw.red.percentile(fraction(i)), std::max(reds[i * 50 - 1], 1)) << i;
    // A fraction that was not registered answers 1, whatever the histogram holds.
    EXPECT_EQ(histograms.raw.red.percentile(0.123F), 1);
    EXPECT_EQ(histograms.raw.red.mean(), std::lround(redSum / 1000));
    EXPECT_EQ(histograms.raw.combined.total(), 3000U);
    // White balance divides each channel by its ratio, so blue becomes 100 / 0.8 = 125. Red is
    // doubled: 127 becomes 254, and everything from 128 up is clipped into bin 255.
    EXPECT_EQ(histograms.processed.blue.mean(), 125);
    EXPECT_EQ(histograms.processed.red.bins[255],
              std::count_if(reds.begin(), reds.end(), [](int r) { return r > 127; }));
}

TEST(Statistics, MeteringWeightsFollowTheGrid)
{
    StatisticsHandler handler(kUncalibrated, kMaxGrid);
    std::vector<std::uint8_t> weights(32 * 24);
    // The weight lies on the left 12 of 32 columns, well inside the dark half. The weighted mean
    // is therefore 40 on any of the grid sizes below, against (40 + 200) / 2 = 120 without a map.
    for (std::size_t i = 0; i < weights.size(); ++i)
        weights[i] = i % 32 < 12 ? 15 : 0;
    qv_aiq_weight_map map{32, 24, weights.data()};

    const auto meter = [&](GridSize size, qv_aiq_weight_map* given) {
        Input input(size.width, size.height, 200);
        input.fill({0, 0, size.width / 2, size.height}, 40);
        input.ae.weight_map = given;
        const FrameStatistics& frame = handler.set(input.frame);
        return std::pair(frame.histograms()->weighted.meanLevel, frame.weightMapChanged());
    };
    EXPECT_EQ(meter({80, 60}, nullptr), std::pair(120, false));
    EXPECT_EQ(meter({80, 60}, &map), std::pair(40, true));
    // The same map on another grid size does not count as a change, and a later frame without a
    // map goes on using the last one.
    EXPECT_EQ(meter({48, 36}, &map), std::pair(40, false));
    EXPECT_EQ(meter({150, 150}, nullptr), std::pair(40, false));
    // The buffer holds 768 weights, not a million, so this map has to be refused by its size
    // before it is read. The earlier map stays in force.
    qv_aiq_weight_map oversize{1000, 1000, weights.data()};
    EXPECT_EQ(meter({80, 60}, &oversize), std::pair(40, false));

    const std::array<std::uint8_t, 4> corners{0, 255, 255, 0};
    std::array<std::uint8_t, 9> finer{};
    // The corners of both grids coincide and the added cells lie halfway between them: (0 + 255) /
    // 2 = 127.5 is rounded to 128.
    EXPECT_TRUE(resample(gridOver(corners, {2, 2}), gridOver(finer, {3, 3})));
    EXPECT_EQ(finer, (std::array<std::uint8_t, 9>{0, 128, 255, 128, 128, 128, 255, 128, 0}));
}

TEST(Statistics, BrightnessDividesOutTheExposure)
{
    tuning::CalibrationSet calibration;
    calibration.cmc.optics.emplace().fNumbersX100 = {200};
    calibration.cmc.optics->ndFactor = 64;
    struct Case {
        qv_aiq_exposure exposure;
        int total;
        int brightness;
    };
    // Brightness falls as the total exposure rises. Gains of 2 x 2 at f/4 on an f/2 lens give
    // 10000 * 4 / 4 = 10000. The ND factor of 64 leaves a quarter, 2500, and so four times the
    // brightness. At 1 << 26 the result is 3879 * 10000 / 67108864 = 0.58, cut to 0. A gain that
    // is not a number, or a negative time, yields no exposure and no brightness.
    for (const Case& expected : {Case{{10000, 1, 1, -1}, 10000, 3879}, Case{{10000, 2, 2, 4}, 10000, 3879},
                                 Case{{10000, 1, 1, 0, 0, 1}, 2500, 15516}, Case{{1 << 20, 16, 4, -1}, 1 << 26, 0},
                                 Case{{10000, NAN, 1, -1}, 0, 0}, Case{{-5, 1, 1, -1}, 0, 0}}) {
        StatisticsHandler handler(calibration, {4, 4});
        Input input(4, 4, 128);
        input.exposure = expected.exposure;
        const FrameStatistics& frame = handler.set(input.frame);
        EXPECT_EQ(frame.totalExposure(), expected.total);
        EXPECT_EQ(frame.brightness(), expected.brightness);
    }

    // The filter takes one sample of a frame however often it is asked, and none of a held frame.
    StatisticsHandler handler(kUncalibrated, {4, 4});
    Input input(4, 4, 128);
    const FrameStatistics& first = handler.set(input.frame);
    EXPECT_EQ(first.brightness(), first.filteredBrightness());
    input.exposure.exposure_time_us = 640'000;
    const qv_aiq_af_output assisted{.assist_light = 1};
    input.frame.af_output = &assisted;
    // The assist light would falsify the measurement, so this frame is left out and the filter
    // still answers 3879.
    EXPECT_EQ(handler.set(input.frame).filteredBrightness(), 3879);
    input.frame.af_output = nullptr;
    const FrameStatistics& dim = handler.set(input.frame);
    // An exposure 64 times as long gives 3879 / 64 = 60, which is averaged with the held 3879 to
    // 1969.
    EXPECT_EQ(dim.filteredBrightness(), (3879 + 60) / 2);
    EXPECT_TRUE(dim.isDark(QV_AIQ_ASSIST_ON));
    EXPECT_FALSE(dim.isDark(QV_AIQ_ASSIST_AUTO) || dim.isDark(QV_AIQ_ASSIST_OFF));
}

TEST(Statistics, RegionsAreClippedAndChangesMeasured)
{
    StatisticsHandler handler(kUncalibrated, kMaxGrid);
    Input input(8, 6);
    EXPECT_FLOAT_EQ(handler.set(input.frame).centreRatio(), 25.0F / 23);

    input.fill({4, 3, 8, 6}, 200);
    const FrameStatistics& frame = handler.set(input.frame);
    // Three quarters at 100 and one quarter at 200 average 125. Regions are given in units of 0 to
    // 8192 whatever the grid size and are clipped to that, so the extreme integers mean the whole
    // frame.
    EXPECT_EQ(frame.regionLuma({INT_MIN, INT_MIN, INT_MAX, INT_MAX}), 125);
    EXPECT_EQ(frame.regionLuma({4096, 4096, 20000, 20000}), 200);
    // A cell is 1024 units wide here, so a region of 100 units is too small to yield a mean. One
    // with its sides swapped yields none either.
    EXPECT_FALSE(frame.regionLuma({100, 100, 200, 200}));
    EXPECT_FALSE(frame.regionLuma({8192, 8192, 0, 0}));

    // A frame keeps twenty regions, here columns [left, right) of the 8; a known one is found once the cache is full.
    const FrameStatistics& cached = handler.set(input.frame);
    // Eight regions start at column 0 and seven at column 1, so the twentieth is 2..7, and 2..8 is
    // the first to be turned away. The whole frame was the eighth, which is why it still answers
    // afterwards.
    int regions = 0;
    for (int left = 0; left < 8; ++left)
        for (int right = left + 1; right <= 8; ++right)
            EXPECT_EQ(cached.regionLuma({left * 1024, 0, right * 1024, 8192}).has_value(), ++regions <= 20)
                << left << ".." << right;
    EXPECT_EQ(cached.regionLuma({0, 0, 8192, 8192}), 125);

    // The figures fit a mean over the last three samples: 100, (100 + 0) / 2, (100 + 0 + 0) / 3,
    // and then the 100 has dropped out. Asking twice about one frame must not add a sample.
    for (const int expected : {100, 50, 33, 0}) {
        const FrameStatistics& still = handler.set(input.frame);
        EXPECT_EQ(still.sceneChange(), expected);
        EXPECT_EQ(still.sceneChange(), expected);
    }

    EXPECT_EQ(handler.set(input.frame).focusChange(), 0);
    // The upper half rises from 100 to 200, a change of 50 percent of the larger value over half
    // of the cells. The slight rise to 110 below it adds nothing.
    input.fill({0, 0, 8, 3}, 100, 200);
    input.fill({0, 3, 8, 6}, 100, 110);
    EXPECT_EQ(handler.set(input.frame).focusChange(), 50 / 2);
}

TEST(Statistics, FocusWindowsOverlapAndStayInsideBothGrids)
{
    StatisticsHandler handler(kUncalibrated, kMaxGrid);
    Input input(16, 4, 10);
    input.focus.block_width = 96; // with 2 x 2 cells a window, a response counts once
    input.focus.block_height = 64;
    // Each pair of columns gets its own bit as response. With two rows in a window a pair
    // contributes four cells, so dividing the sum by 4 in columnsIn spells out the pairs covered:
    // 0b011 means pairs 0 and 1.
    for (int column = 0; column < 8; ++column)
        input.fill({2 * column, 0, 2 * column + 2, 4}, 10, 1 << column);
    input.cells[0] = {250, 250, 250, 250, 8};
    input.cells[1].saturation = 40;
    const auto columnsIn = [&](const FocusWindowLayout& layout) {
        std::vector<int> masks;
        for (const FocusWindow& window : std::span(*handler.set(input.frame).focusWindows(layout)).first(5))
            masks.push_back(window.sharpnessA / 4);
        return masks;
    };

    FocusWindowLayout layout{0, 0, 2, 2, 3, 1, 1, 3, 3, false};
    EXPECT_EQ(columnsIn(layout), (std::vector{0b011, 0b010, 0b100, 0, 0}));
    EXPECT_EQ(columnsIn({0, 0, 2, 2, 8, 1, 1, 5, 5, true}),
              (std::vector{0b1111, 0b11110, 0b111100, 0b1111000, 0b11110000}));
    // This layout starts in the last pair of columns, so the windows after the first lie outside
    // the grid and stay 0.
    EXPECT_EQ(columnsIn({14, 2, 2, 2, 3, 9, 1, 99, 3, false}), (std::vector{0b10000000, 0, 0, 0, 0}));

    const FocusWindow first = handler.set(input.frame).focusWindows(layout)->front();
    // The first window sums 4 x 2 = 8 cells, one at 250 and seven at 10. The brightest and the
    // most saturated cell are different ones, and each maximum must bring along the values of its
    // own cell.
    EXPECT_EQ(first.lumaSum, 250 + 7 * 10);
    EXPECT_EQ(first.meanSaturation, 12);
    EXPECT_EQ(std::pair(first.maxSaturation, first.lumaAtMaxSaturation), std::pair(40, 10));
    EXPECT_EQ(std::tuple(first.maxLuma, first.saturationAtMaxLuma, first.responseAtMaxLuma), std::tuple(250, 8, 1));

    // Two colour cells now stand over 16 x 4 focus cells. A window of 8 x 4 = 32 focus cells lies
    // under a single colour cell, whose level is summed once per focus cell.
    Input coarse(2, 1, 30);
    coarse.fill({1, 0, 2, 1}, 70);
    input.frame.color_grid = &coarse.color;
    const FocusWindows halves = *handler.set(input.frame).focusWindows({0, 0, 8, 4, 2, 1, 1, 2, 2, false});
    EXPECT_EQ(std::pair(halves[0].lumaSum, halves[1].lumaSum), std::pair(32 * 30, 32 * 70));
}

TEST(Statistics, TheBrightRegionIsTheSkyAndNotAWindowBelowIt)
{
    const auto analyse = [](const Input& input) {
        StatisticsHandler handler(kUncalibrated, kMaxGrid);
        return *handler.set(input.frame).brightRegions();
    };
    constexpr int kRough = 50'000;
    Input input(72, 54);
    input.fill({0, 0, 72, 54}, 20, kRough);
    input.fill({0, 0, 72, 21}, 220);
    input.fill({30, 45, 42, 51}, 220);
    BrightRegions regions = analyse(input);
    // The figures fit an analysis on 24 x 18 = 432 blocks of 3 x 3 cells. The sky fills 7 of the
    // 18 rows and leaves 264 blocks, whose mean is (256 * 20 + 8 * 220) / 264 = 26.
    EXPECT_EQ(regions.bright.percent, 7 * 100 / 18);
    EXPECT_EQ(regions.bright.meanLevel, 220);
    EXPECT_EQ(regions.dark.meanLevel, 26); // the window is 8 of its 264 cells
    EXPECT_NEAR(regions.backlightFactor, 0.933, 0.001);

    // The sky goes on under a branch that hangs in from the left.
    input.fill({0, 3, 36, 6}, 20, kRough);
    // The branch costs only its own 12 blocks, (168 - 12) * 100 / 432 = 36, because the sky above
    // and below it still counts as one region.
    EXPECT_EQ(analyse(input).bright.percent, (7 * 24 - 12) * 100 / 432);

    // A dull sky is told from foliage of the same level by its smoothness.
    input.fill({0, 0, 72, 54}, 70, kRough);
    // The smooth area ends one row into the tenth row of blocks. That mixed row does not count as
    // sky, which leaves 9 rows of 18.
    input.fill({0, 0, 72, 28}, 70, 100);
    EXPECT_EQ(analyse(input).bright.percent, 50);

    // Five columns are too few for the analysis, so even an evenly bright frame has no bright
    // region.
    EXPECT_EQ(analyse(Input(5, 60, 220)).bright.percent, 0);
    EXPECT_FLOAT_EQ(backlightFactorOf(40), 0.55F);
    EXPECT_EQ(backlightFactorOf(59), 1);
    EXPECT_EQ(backlightFactorOf(0), 0);
}

/// Clears the region that holds a cell, and returns its size. Every cell of it must carry `label`.
std::uint32_t floodFill(Grid<std::uint8_t> mask, Grid<std::uint8_t> labels, int x, int y, int label)
{
    // Cells on the outer edge belong to no region, so the search stops one cell short of each
    // side.
    if (x < 1 || y < 1 || x > mask.width - 2 || y > mask.height - 2 || !mask.at(x, y))
        return 0;
    // The cell is cleared before the recursion. Its neighbours look back at it, and i = 4 is the
    // cell itself, so the calls would not end otherwise.
    mask.at(x, y) = 0;
    EXPECT_EQ(labels.at(x, y), label);
    std::uint32_t size = 1;
    for (int i = 0; i < 9; ++i)
        size += floodFill(mask, labels, x + i % 3 - 1, y + i / 3 - 1, label);
    return size;
}

TEST(Statistics, RegionLabelsAgreeWithAFloodFill)
{
    std::mt19937 random(2);
    std::array<std::uint8_t, 400> maskCells{};
    std::array<std::uint8_t, 400> labelCells{};
    for (int round = 0; round < 200; ++round) {
        const auto mask = gridOver(maskCells, {10, 10}); // too small to run out of labels
        const auto labels = gridOver(labelCells, mask.size());
        std::generate(maskCells.begin(), maskCells.end(), [&] { return static_cast<std::uint8_t>(random()); });
        thresholdMask(mask.readOnly(), 140, mask);
        const Regions regions = labelRegions(mask.readOnly(), labels);
        int found = 0;
        for (int i = 0; i < 100; ++i) {
            // Labels are numbered in the order in which a scan row by row meets the regions, so
            // the next one must carry found + 1. The fill clears what it counts, so no region is
            // met twice.
            if (const std::uint32_t size = floodFill(mask, labels, i % 10, i / 10, found + 1)) {
                ASSERT_EQ(regions.sizes[++found], size);
            }
        }
        ASSERT_EQ(regions.count, found);
    }

    // Single cells at odd x and y make 9 x 9 = 81 separate regions inside the edge, more than
    // there are labels. Nineteen get one, and the cells of the others stay 0.
    for (std::size_t i = 0; i < maskCells.size(); ++i)
        maskCells[i] = i % 2 == 1 && i / 20 % 2 == 1;
    EXPECT_EQ(labelRegions(gridOver(maskCells, {20, 20}).readOnly(), gridOver(labelCells, {20, 20})).count, 19);
    EXPECT_EQ(std::count(labelCells.begin(), labelCells.end(), 0), 400 - 19);
}

tuning::LightSource lightSource(double x, double y, std::uint16_t redQ8, std::uint16_t blueQ8, int diagonal)
{
    // Matrix entries and chromaticities carry 16 fractional bits, so x and y must stay below 1 to
    // fit. The ratios carry 8: 128 stands for 0.5.
    const std::array<std::int32_t, 9> matrix{diagonal << 16, 0, 0, 0, diagonal << 16, 0, 0, 0, diagonal << 16};
    return {{},     redQ8, blueQ8, {static_cast<std::uint16_t>(x * 65536), static_cast<std::uint16_t>(y * 65536)},
            matrix, matrix};
}

TEST(Statistics, ColourLookUpsInterpolateTheCalibration)
{
    EXPECT_EQ(ColorCalibration(kUncalibrated).matricesForCct(5000).inverse, kIdentityMatrix);
    EXPECT_EQ(ColorCalibration(kUncalibrated).correctionForWhitePoint(1, 1), kIdentityMatrix);
    EXPECT_EQ(ColorCalibration(kUncalibrated).cctOf(1, 1), 0U);

    tuning::CalibrationSet calibration;
    calibration.cmc.lightSources = {lightSource(0.3127, 0.3290, 128, 192, 4), lightSource(0.4476, 0.4074, 256, 64, 2)};
    calibration.records.whiteBalance.emplace().locusTables = {
        {0, {{6000, {{256, 512}, {768, 1024}}}, {3000, {{768, 0}, {1280, 512}}}}}};
    const ColorCalibration colors(calibration);

    // Outside 2856 to 6504 K, the temperatures of the two lights, the nearer light counts alone.
    // Between them the mix is linear in kelvin: 3768 K is a quarter of the way, which gives 2 +
    // 0.25 * (4 - 2) = 2.5.
    EXPECT_EQ(colors.matricesForCct(2000).statistics[0], 2);
    EXPECT_EQ(colors.matricesForCct(9000).inverse[4], 0.25F);
    EXPECT_NEAR(colors.matricesForCct((3 * 2856 + 6504) / 4).correction[8], 2.5, 0.005);

    std::array<float, 2> weights{};
    EXPECT_NEAR(colors.correctionForWhitePoint(0.5F, 0.75F)[0], 4, 1e-4);
    // The weights follow the inverse square of the distance, here 9 to 1, so the entry is 0.9 * 2
    // + 0.1 * 4 = 2.2. weights[0] belongs to the 2856 K light although the calibration lists it
    // second.
    EXPECT_NEAR(colors.correctionForWhitePoint(0.875F, 0.375F, weights)[0], 2.2, 1e-4); // three times nearer to 2856 K
    EXPECT_NEAR(weights[0], 0.9, 1e-5);
    EXPECT_EQ(colors.correctionForWhitePoint(NAN, 1), kIdentityMatrix);

    // Locus points are in units of 1/1024. Blue minus red is 0.25 along the 6000 K line, -0.75
    // along the 3000 K line and -0.5 here, a quarter of the way up: 3000 + 0.25 * 3000 = 3750.
    // Points beyond either line take the temperature of that line.
    EXPECT_EQ(colors.cctOf(0.875F, 0.375F), 3750U);
    EXPECT_EQ(colors.cctOf(2, 0.1F), 3000U);
    EXPECT_EQ(colors.cctOf(0.1F, 2), 6000U);

    // Two lights with one white point share its weight.
    calibration.cmc.lightSources.push_back(calibration.cmc.lightSources.front());
    EXPECT_NEAR(ColorCalibration(calibration).correctionForWhitePoint(0.5F, 0.75F)[0], 4, 1e-4);
}

TEST(Statistics, ArbitraryFramesStayInRangeAndAllocateNothing)
{
    StatisticsHandler handler(kUncalibrated, {40, 30});
    std::mt19937 random(3);
    const auto upTo = [&](int limit) { return static_cast<int>(random() % static_cast<unsigned>(limit + 1)); };
    for (int round = 0; round < 100; ++round) {
        const int width = round % 10 == 0 ? 1 + upTo(599) : 1 + upTo(39);
        // The height is held to 1200 / width, so each grid fits the handler's 40 x 30 cells even
        // when it is up to 600 wide. The dereference of brightRegions() below relies on that.
        Input input(width, 1 + upTo(1200 / width - 1));
        for (int patch = 0; patch < 30; ++patch) {
            const int left = upTo(width);
            const int top = upTo(input.color.height);
            // A patch may be empty but does not leave the grid, as fill needs.
            input.fill({left, top, left + upTo(width - left), top + upTo(input.color.height - top)}, upTo(255),
                       static_cast<std::int32_t>(random()));
        }
        const Input other(1 + upTo(39), 1 + upTo(29));
        input.frame.focus_grid = round % 3 == 0 ? &other.focus : &input.focus;
        input.flash.state = static_cast<std::uint32_t>(upTo(4));
        const FocusWindowLayout layout{upTo(20), upTo(20), upTo(9),  upTo(9), upTo(9),
                                       upTo(9),  upTo(4),  upTo(20), upTo(9), true};

        int highest = 0;
        EXPECT_EQ(
            test::allocationsDuring([&] {
                // Allocations are counted only inside this lambda, so the inputs and the layout
                // are built before it.
                const FrameStatistics& frame = handler.set(input.frame);
                frame.filteredBrightness();
                frame.focusWindows(layout);
                frame.centreRatio();
                frame.regionLuma({upTo(9000), upTo(9000), upTo(9000), upTo(9000)});
                highest = std::max({frame.brightRegions()->bright.percent, frame.sceneChange(), frame.focusChange()});
            }),
            0U);
        EXPECT_LE(highest, 100);
    }
}

} // namespace
} // namespace qv::aiq

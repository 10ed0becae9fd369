// What auto exposure detects: mains flicker, and a dark subject.
#include "aiq/ae/flicker_control.h"
#include "aiq/ae/flicker_detector.h"
#include "aiq/ae/silhouette.h"
#include "aiq/statistics/statistics_handler.h"
#include "sim/drawing/motion_targets.h"
#include "tests/aiq/ae_rig.h"

#include <gtest/gtest.h>

#include <numbers>
#include <numeric>
#include <string>
#include <vector>

namespace qv::test {
namespace {

namespace offset = sim::exposure_offset;

// ---- Flicker

class FlickerRig : public AeRig {
public:
    FlickerRig(double mainsHz, int framesPerSecond, sim::Scene scene = sim::Scene(), RigSetup setup = {})
        : AeRig(std::move(scene), std::move(setup)), bounds_{-1, -1, 1000000 / framesPerSecond,
                                                             1000000 / framesPerSecond}
    {
        aeSettings.bounds = &bounds_;
        camera.light.lux = 2400;
        camera.light.mainsHz = mainsHz;
    }

    /// A character for each frame: '5' or '6' for the mains in use, '.' while undecided.
    std::string watch(int frames)
    {
        std::string modes;
        for (int frame = 0; frame < frames; ++frame)
            modes += "-56."[run().flicker_mode];
        return modes;
    }

    /// The difference between the brightest and the darkest band of a plain wall, in levels.
    double banding() const
    {
        std::vector<double> rows;
        for (int row = 0; row < 20; ++row)
            rows.push_back(level({0, row / 20.0, 1, (row + 1) / 20.0}));
        return std::ranges::max(rows) - std::ranges::min(rows);
    }

    /// The same for any scene, from the light that each row of the grid gathered in the last frame: from the darkest
    /// to the brightest, as a share of the mean.
    double lightBanding() const
    {
        std::vector<double> rows;
        for (int row = 0; row < gridHeight; ++row)
            rows.push_back(camera.frame().ambientSignal((row + 0.5) / gridHeight));
        const double mean = std::accumulate(rows.begin(), rows.end(), 0.0) / static_cast<double>(rows.size());
        return (std::ranges::max(rows) - std::ranges::min(rows)) / mean;
    }

private:
    qv_aiq_exposure_bounds bounds_;
};

TEST(AeFlicker, DriftingBandsAreRecognisedAndStayAway)
{
    for (const auto [mainsHz, framesPerSecond] : {std::array{50, 30}, {60, 25}}) {
        FlickerRig rig(mainsHz, framesPerSecond);
        rig.aeSettings.flicker_mode = QV_AIQ_FLICKER_OFF;
        EXPECT_EQ(rig.watch(40), std::string(40, '-'));
        EXPECT_GT(rig.banding(), 8);

        rig.aeSettings.flicker_mode = QV_AIQ_FLICKER_AUTO;
        rig.run(14);
        EXPECT_EQ(rig.watch(60), std::string(60, mainsHz == 50 ? '5' : '6'));
        EXPECT_LT(rig.banding(), 1.5);
    }
}

TEST(AeFlicker, TheFirstAndLastRowsAreNotSmoothedTogether)
{
    // Few rows and slow frames, where a smoothing that ran on from the last row into the first would blur the bands.
    FlickerRig rig(50, 15);
    rig.gridWidth = 37;
    rig.gridHeight = 29;
    const std::string modes = rig.watch(30);
    EXPECT_LE(modes.find('5'), 12U) << modes;
    EXPECT_EQ(modes.find_first_not_of('5', modes.find('5')), std::string::npos) << modes;
}

TEST(AeFlicker, DeepBandsAreRecognisedEvenWhenTheyStandStill)
{
    for (const auto [mainsHz, framesPerSecond] : {std::array{50, 25}, {60, 30}}) {
        FlickerRig rig(mainsHz, framesPerSecond);
        rig.camera.light.flickerDepth = 0.9;
        const std::string modes = rig.watch(30);
        EXPECT_EQ(modes.back(), mainsHz == 50 ? '5' : '6');
    }
}

/// At a frame rate where one mains' bands stand still, that mains is avoided until another is decided.
char assumedAt(int framesPerSecond)
{
    return framesPerSecond == 25 ? '5' : '6';
}

TEST(AeFlickerSweep, NeverTheWrongMains)
{
    for (const int mainsHz : {0, 50, 60}) {
        const char right = mainsHz == 0 ? '.' : mainsHz == 50 ? '5' : '6';
        for (const int framesPerSecond : {15, 25, 30}) {
            const std::string beforeDecided = {'.', assumedAt(framesPerSecond)};
            for (const double lux : {400, 1500, 2400, 7000}) {
                for (const sim::Scene& scene : {sim::Scene(), sim::Scene::chart()}) {
                    FlickerRig rig(mainsHz, framesPerSecond, scene);
                    rig.camera.light.lux = lux;
                    const std::string modes = rig.watch(40);
                    const std::size_t decided = mainsHz == 0 ? std::string::npos : modes.find(right);
                    EXPECT_EQ(modes.substr(0, decided).find_first_not_of(beforeDecided), std::string::npos)
                        << mainsHz << " Hz, " << framesPerSecond << " frames a second, " << lux << " lux: " << modes;
                    // Bright frames, whose exposure is too short to avoid anything, leave the mains undecided.
                    if (decided != std::string::npos) {
                        EXPECT_EQ(modes.find_first_not_of(std::string{'.', right}, decided), std::string::npos)
                            << modes;
                    }
                }
            }
        }
    }
}

TEST(AeFlicker, BandsThatStandStillOnATexturedSceneAreAvoided)
{
    const sim::Scene clouds = sim::Scene::fromPicture(sim::drawClouds(160, 120, 1));
    for (const auto [mainsHz, framesPerSecond] : {std::array{50, 25}, {60, 30}}) {
        const char right = mainsHz == 50 ? '5' : '6';
        for (const sim::Scene& scene : {sim::Scene::chart(), clouds}) {
            for (const double lux : {300, 1000}) {
                FlickerRig rig(mainsHz, framesPerSecond, scene);
                rig.camera.light.lux = lux;
                const std::string modes = rig.watch(60);
                EXPECT_LT(modes.find(right), 40U) << mainsHz << " Hz, " << lux << " lux: " << modes;
                EXPECT_EQ(modes.find_first_not_of(right, modes.find(right)), std::string::npos) << modes;
                EXPECT_LT(rig.lightBanding(), 0.01) << mainsHz << " Hz, " << lux << " lux";
            }
        }
    }
}

TEST(AeFlicker, AvoidingTheWrongMainsBringsOutTheRightOne)
{
    // At these exposures the drifting bands are too faint to be seen until the other mains is avoided. That deepens
    // them, and the avoidance must last until they are decided, or the bands would come and go for ever.
    for (const auto [mainsHz, framesPerSecond] : {std::array{50, 30}, {50, 15}}) {
        FlickerRig rig(mainsHz, framesPerSecond, sim::Scene::chart());
        rig.camera.light.lux = 1500;
        const std::string modes = rig.watch(80);
        const std::size_t assumed = modes.find('6');
        ASSERT_LT(assumed, 40U) << modes;
        EXPECT_EQ(modes.find('.', assumed), std::string::npos) << modes;
        EXPECT_EQ(modes.substr(60), std::string(20, '5')) << modes;
    }
}

TEST(AeFlicker, SteadyLightIsAvoidedAsIfItFlickeredButNeverLearnt)
{
    // Bands of the other mains would drift and be seen, so only the mains whose bands would stand is avoided.
    RigSetup setup = tunedWith(offset::kDefaultFlickerMode, QV_AIQ_FLICKER_AUTO);
    for (const int framesPerSecond : {15, 25, 30}) {
        for (const sim::Scene& scene : {sim::Scene(), sim::Scene::chart()}) {
            FlickerRig rig(0, framesPerSecond, scene, setup);
            rig.camera.light.lux = 1000;
            const std::string modes = rig.watch(60);
            EXPECT_EQ(modes.substr(40), std::string(20, assumedAt(framesPerSecond)))
                << framesPerSecond << ": " << modes;

            // The next start is tuned for the other mains, which a learnt majority would replace.
            const bool assumes50Hz = assumedAt(framesPerSecond) == '5';
            RigSetup tuned =
                tunedWith(offset::kDefaultFlickerMode, assumes50Hz ? QV_AIQ_FLICKER_60HZ : QV_AIQ_FLICKER_50HZ);
            tuned.aiqd = rig.aiqd();
            EXPECT_EQ(FlickerRig(0, 30, sim::Scene(), tuned).watch(3), assumes50Hz ? "666" : "555") << framesPerSecond;
        }
    }
}

TEST(AeFlicker, AGlitchInTheFrameTimesKeepsTheFramesCountedWithoutDrift)
{
    // Steady light at 30 frames a second, where 60 Hz bands would stand and 50 Hz ones drift.
    struct Stretch {
        std::int64_t frameTimeUs;
        int frames;
    };
    struct Case {
        const char* what;
        std::vector<Stretch> frames;
        std::uint32_t avoided;
    };
    constexpr std::int64_t k30Fps = 33333;
    const Case cases[] = {
        {"steady", {{k30Fps, 30}}, QV_AIQ_FLICKER_60HZ},
        {"a time stamp that went back", {{k30Fps, 26}, {0, 1}, {k30Fps, 2}}, QV_AIQ_FLICKER_60HZ},
        {"one dropped frame", {{k30Fps, 26}, {2 * k30Fps, 1}, {k30Fps, 2}}, QV_AIQ_FLICKER_60HZ},
        {"two dropped frames, where both mains stand",
         {{k30Fps, 26}, {3 * k30Fps, 1}, {k30Fps, 2}},
         QV_AIQ_FLICKER_60HZ},
        {"glitches now and then",
         {{k30Fps, 26}, {100000, 1}, {k30Fps, 3}, {100000, 1}, {k30Fps, 3}, {0, 2}},
         QV_AIQ_FLICKER_60HZ},
        {"unknown times count not", {{k30Fps, 22}, {0, 5}}, QV_AIQ_FLICKER_AUTO},
        {"a new frame rate, where the other mains stands", {{k30Fps, 30}, {40000, 3}}, QV_AIQ_FLICKER_AUTO},
        {"long at the new rate", {{k30Fps, 30}, {40000, 25}}, QV_AIQ_FLICKER_50HZ},
        {"a new frame rate, where the same mains stands", {{k30Fps, 30}, {66667, 5}}, QV_AIQ_FLICKER_60HZ},
    };
    const aiq::GridSize grid{80, 60};
    const std::vector<std::uint8_t> cells(grid.cellCount(), 120);
    const aiq::LumaMap luma{cells, grid.width, grid.height};
    for (const Case& c : cases) {
        aiq::ae::FlickerDetector detector({150, 150});
        for (const auto [frameTimeUs, frames] : c.frames) {
            for (int frame = 0; frame < frames; ++frame)
                detector.decide(luma, 32000, frameTimeUs);
        }
        EXPECT_EQ(detector.unseenMains(), c.avoided) << c.what;
    }
}

TEST(AeFlicker, AChosenModeLeavesTheFramesCountedWithoutDrift)
{
    FlickerRig rig(0, 30);
    rig.camera.light.lux = 1000;
    ASSERT_EQ(rig.watch(40).substr(30), std::string(10, '6'));
    rig.aeSettings.flicker_mode = QV_AIQ_FLICKER_OFF;
    rig.watch(5);
    rig.aeSettings.flicker_mode = QV_AIQ_FLICKER_AUTO;
    EXPECT_EQ(rig.watch(10), std::string(10, '6'));
}

// A host may run AE more than once on the statistics of one frame. That frame is one frame for the detector: it is
// neither compared with itself nor counted twice among the frames without drift.
TEST(AeFlicker, StatisticsRunTwiceAreOneFrame)
{
    const auto firstOf = [](const std::string& modes, char mode) {
        return static_cast<int>(std::min(modes.find(mode), modes.size()));
    };
    for (const int mainsHz : {50, 0}) {
        FlickerRig once(mainsHz, 30);
        FlickerRig twice(mainsHz, 30);
        std::string modesOnce;
        std::string modesTwice;
        for (auto* rig : {&once, &twice})
            rig->camera.light.lux = 1000;
        for (int frame = 0; frame < 60; ++frame) {
            modesOnce += "-56."[once.run().flicker_mode];
            twice.run();
            modesTwice += "-56."[twice.runAe().flicker_mode];
        }
        const char expected = mainsHz == 50 ? '5' : '6';
        const std::string what = std::to_string(mainsHz) + " Hz, once: " + modesOnce + ", twice: " + modesTwice;
        ASSERT_LT(firstOf(modesOnce, expected), 40) << what;
        EXPECT_NEAR(firstOf(modesTwice, expected), firstOf(modesOnce, expected), 3) << what;
        EXPECT_EQ(modesTwice.substr(40), std::string(20, expected)) << what;
    }
}

TEST(AeFlicker, FramesWithoutALumaMapAreNoFramesOfTheRate)
{
    // The two-frame estimate compares only frames with a luma map. At 30 frames a second 50 Hz bands drift from one
    // frame to the next and to the one after, but stand still across three, as 60 Hz bands do across each.
    struct Case {
        int mainsHz, framesPerSecond;
        int lumaEvery;     ///< one frame in so many has a luma map
        const char* never; ///< modes that no frame may show
        char last;         ///< the mode of the last 30 frames; 0 for any but those
    };
    const Case cases[] = {
        // Frames three apart, or six at 15 frames a second: neither mains' bands would drift, so neither goes unseen.
        {50, 30, 3, "6", 0},
        {50, 15, 3, "6", 0},
        {0, 30, 3, "56", 0},
        // Frames two apart: 50 Hz bands still drift and are seen, and only 60 Hz ones stand.
        {50, 30, 2, "", '5'},
        {0, 30, 2, "5", '6'},
    };
    for (const Case& c : cases) {
        for (const sim::Scene& scene : {sim::Scene(), sim::Scene::chart()}) {
            FlickerRig rig(c.mainsHz, c.framesPerSecond, scene);
            rig.camera.light.lux = 1000;
            std::string modes;
            for (int frame = 0; frame < 150; ++frame) {
                rig.reportsColourGrid = frame % c.lumaEvery == 0;
                modes += rig.watch(1);
            }
            const std::string what = std::to_string(c.mainsHz) + " Hz, " + std::to_string(c.framesPerSecond) +
                                     " frames a second, one in " + std::to_string(c.lumaEvery) + ": " + modes;
            EXPECT_EQ(modes.find_first_of(c.never), std::string::npos) << what;
            if (c.last != 0) {
                EXPECT_EQ(modes.substr(120), std::string(30, c.last)) << what;
            }
        }
    }
}

TEST(AeFlicker, TheFrameTimeRunsFromTheFrameThatTheEstimateComparesWith)
{
    enum class Frame { Detected, NoLumaMap, NoFocusGrid, TooShort, TooLong, ChosenMode, Again, OtherGrid };
    struct Step {
        Frame frame;
        std::uint64_t timeUs = 0;
    };
    struct Case {
        const char* what;
        std::vector<Step> steps; ///< the last is detected
        std::int64_t frameTimeUs;
    };
    using enum Frame;
    const Case cases[] = {
        {"the first frame", {{Detected, 5000}}, 0},
        {"the next frame", {{Detected, 0}, {Detected, 33333}}, 33333},
        {"after a frame without a luma map", {{Detected, 0}, {NoLumaMap, 33333}, {Detected, 66667}}, 66667},
        {"after two", {{Detected, 0}, {NoLumaMap, 33333}, {NoLumaMap, 66667}, {Detected, 100000}}, 100000},
        {"after a frame without a focus grid", {{Detected, 0}, {NoFocusGrid, 33333}, {Detected, 66667}}, 66667},
        {"after a chosen mode", {{Detected, 0}, {ChosenMode, 33333}, {ChosenMode, 66667}, {Detected, 100000}}, 100000},
        {"after an exposure too short to avoid flicker", {{Detected, 0}, {TooShort, 33333}, {Detected, 66667}}, 66667},
        {"after one too long", {{Detected, 0}, {TooLong, 100000}, {Detected, 133333}}, 133333},
        {"after the same frame again", {{Detected, 0}, {Detected, 33333}, {Again}, {Detected, 66667}}, 33334},
        {"a time stamp that went back", {{Detected, 100000}, {Detected, 50000}}, 0},
        {"the frame after it", {{Detected, 100000}, {Detected, 50000}, {Detected, 83333}}, 33333},
        {"a new grid size, once compared",
         {{Detected, 0}, {OtherGrid, 40000}, {OtherGrid, 73333}, {OtherGrid, 106667}, {OtherGrid, 140000}},
         33333},
    };
    const tuning::CalibrationSet uncalibrated;
    const aiq::GridSize maxGrid{40, 40};
    const std::optional<aiq::ae::SensorClock> clock = aiq::ae::SensorClock::of(&kSensorTiming);
    for (const Case& c : cases) {
        aiq::StatisticsHandler statistics(uncalibrated, maxGrid);
        aiq::ae::FlickerControl control(QV_AIQ_FLICKER_AUTO, aiq::PersistentData(), maxGrid);
        const aiq::FrameStatistics* last = nullptr;
        for (const auto [frame, timeUs] : c.steps) {
            const int height = frame == OtherGrid ? 24 : 30;
            std::vector<qv_aiq_color_cell> cells(std::size_t{40} * height, {120, 120, 120, 120, 0});
            std::vector<std::int32_t> responses(cells.size(), 100);
            const qv_aiq_color_grid colour{cells.data(), 40, static_cast<std::uint16_t>(height)};
            const qv_aiq_focus_grid focus{40, colour.height, 16, 16, responses.data(), responses.data()};
            const std::int32_t exposureUs = frame == TooShort ? 5000 : frame == TooLong ? 100000 : 20000;
            qv_aiq_exposure exposure{exposureUs, 1, 1, -1, exposureUs, 0, 100};
            const qv_aiq_ae_output ae{nullptr, &exposure};
            const qv_aiq_frame_statistics input{timeUs, &ae, nullptr, frame == NoLumaMap ? nullptr : &colour,
                                                frame == NoFocusGrid ? nullptr : &focus};
            if (frame != Again)
                last = &statistics.set(input);
            control.modeFor(frame == ChosenMode ? QV_AIQ_FLICKER_50HZ : QV_AIQ_FLICKER_AUTO, last, clock);
        }
        EXPECT_EQ(control.frameTimeUs(), c.frameTimeUs) << c.what;
    }
}

/// 60 frames of a plain grey wall under 50 Hz at 25 frames a second, where its bands stand still.
std::string watchPlainWall(aiq::GridSize grid, double swing, double phase, bool shaded)
{
    aiq::ae::FlickerDetector detector({150, 150});
    constexpr std::int32_t kReadoutUs = 32000;
    const double periodRows = grid.height * 10000.0 / kReadoutUs;
    std::vector<std::uint8_t> cells(grid.cellCount());
    for (int y = 0; y < grid.height; ++y) {
        for (int x = 0; x < grid.width; ++x) {
            double level = 120 * (1 + swing * std::cos(2 * std::numbers::pi * ((y + 0.5) / periodRows + phase)));
            // What a lens-shading correction leaves: a few levels that differ from column to column.
            if (shaded)
                level *= 1 + 0.025 * (static_cast<double>(x * 37 % grid.width) / grid.width - 0.5);
            cells[static_cast<std::size_t>(y * grid.width + x)] = static_cast<std::uint8_t>(std::lround(level));
        }
    }
    const aiq::LumaMap luma{cells, grid.width, grid.height};
    std::string modes;
    for (int frame = 0; frame < 60; ++frame)
        modes += "-56."[detector.decide(luma, kReadoutUs, 40000)];
    return modes;
}

TEST(AeFlicker, APlainWallIsNeverReadForTheMainsWhoseBandsDrift)
{
    // Where every cell of a row rounds alike, the row sums climb in steps as large as the high-passed bands, and one
    // frame could read 50 Hz bands as 60 Hz ones; with the shading that a correction leaves, they are read right.
    for (const aiq::GridSize grid : {aiq::GridSize{80, 60}, {64, 48}, {40, 30}}) {
        for (const double swing : {0.02, 0.05, 0.1}) {
            for (int phase = 0; phase < 16; ++phase) {
                const std::string rounded = watchPlainWall(grid, swing, phase / 16.0, false);
                EXPECT_EQ(rounded.find('6'), std::string::npos) << grid.width << ", " << swing << ": " << rounded;
                const std::string shaded = watchPlainWall(grid, swing, phase / 16.0, true);
                EXPECT_EQ(shaded.back(), '5') << grid.width << ", " << swing << ": " << shaded;
            }
        }
    }
}

TEST(AeFlicker, APlainWallAtTwentyFramesASecondIsReadForItsOwnMains)
{
    // Both mains' bands stand still here, so nothing keeps one frame's reading from the wrong mains but the reading.
    struct Case {
        int gridWidth, gridHeight;
        double lux;
    };
    for (const Case c : {Case{80, 60, 2000}, {64, 48, 7000}, {40, 30, 2000}}) {
        FlickerRig rig(50, 20);
        rig.gridWidth = c.gridWidth;
        rig.gridHeight = c.gridHeight;
        rig.camera.light.lux = c.lux;
        const std::string modes = rig.watch(80);
        EXPECT_EQ(modes.find('6'), std::string::npos) << c.gridWidth << ", " << c.lux << " lux: " << modes;
        EXPECT_EQ(modes.back(), '5') << c.gridWidth << ", " << c.lux << " lux: " << modes;
    }
}

TEST(AeFlicker, TheLearntMainsReplacesTheTunedOneAtTheNextStart)
{
    RigSetup setup = tunedWith(offset::kDefaultFlickerMode, QV_AIQ_FLICKER_60HZ);
    FlickerRig abroad(50, 30, sim::Scene(), setup);
    const std::string modes = abroad.watch(60);
    EXPECT_EQ(modes.front(), '6');
    EXPECT_EQ(modes.back(), '5');

    setup.aiqd = abroad.aiqd();
    EXPECT_EQ(FlickerRig(0, 30, sim::Scene(), setup).watch(3), "555");

    RigSetup untuned;
    untuned.aiqd = setup.aiqd;
    EXPECT_EQ(FlickerRig(0, 30, sim::Scene(), untuned).watch(3), "...");
}

// ---- Dark subject

constexpr std::uint16_t kScoreRecord = 149;
constexpr std::uint16_t kRegionMapRecord = 148;
constexpr sim::Area kFace{0.46, 0.35, 0.54, 0.55};

/// Dark where `isDark(x, y)` holds, with both from 0 to 1, before a bright wall with some variety.
template <typename Shape>
sim::Scene backlit(Shape isDark)
{
    sim::Scene scene = sim::Scene::ramp(sim::surface::kWhite * 0.85f, sim::surface::kWhite);
    for (int y = 0; y < scene.height(); ++y) {
        for (int x = 0; x < scene.width(); ++x) {
            if (isDark((x + 0.5) / scene.width(), (y + 0.5) / scene.height()))
                scene.at(x, y).colour = sim::surface::kBlack * 2;
        }
    }
    return scene;
}

bool person(double x, double y)
{
    const bool head = std::hypot((x - 0.5) / 0.16, (y - 0.47) / 0.32) < 1;
    return head || (y > 0.72 && std::abs(x - 0.5) < 0.4);
}

float scoreOf(const sim::Scene& scene, std::uint32_t orientation)
{
    AeRig rig(scene);
    rig.orientation = orientation;
    if (orientation == 2 || orientation == 4)
        std::swap(rig.gridWidth, rig.gridHeight);
    rig.run(20);
    return rig.note<float>(QV_MKN_FMT_F32, kScoreRecord).at(0);
}

TEST(AeDarkSubject, OnlyAHeadOnShouldersScores)
{
    const sim::Scene upsideDown = backlit([](double x, double y) { return person(x, 1 - y); });
    EXPECT_GT(scoreOf(backlit(person), 1), 0.9);
    EXPECT_GT(scoreOf(upsideDown, 3), 0.9);
    EXPECT_GT(scoreOf(backlit([](double x, double y) { return person(y, x); }), 2), 0.5);
    EXPECT_GT(scoreOf(backlit([](double x, double y) { return person(y, 1 - x); }), 4), 0.5);

    EXPECT_EQ(scoreOf(upsideDown, 1), 0);
    // The shoulders are measured out to where the picture ends, so a head far from the middle is none.
    const auto aside = [](double x, double y) {
        const bool head = std::hypot((x - 0.7) / 0.12, (y - 0.47) / 0.3) < 1;
        return head || (y > 0.72 && std::abs(x - 0.7) < 0.25);
    };
    EXPECT_EQ(scoreOf(backlit(aside), 1), 0);
    EXPECT_EQ(scoreOf(backlit([](double x, double y) { return y > 0.3 && std::abs(x - 0.5) < 0.25; }), 1), 0);
    EXPECT_EQ(scoreOf(sim::Scene(), 1), 0);
}

TEST(AeDarkSubject, AShoulderMayRiseByAFewCellsBeforeItEnds)
{
    // A head on shoulders in 100 x 100 cells, with one column of the left shoulder, beside the head, taller by `tuft`.
    // Up to 8 cells (0.08 of the rows) it is still shoulder; at 9 the shoulder ends there, too near the head.
    for (const auto& [tuft, expected] : {std::pair{0, 1.0f}, {8, 1.0f}, {9, 1.0f / 3}}) {
        std::vector<int> across(100);
        std::vector<int> along(100);
        for (int y = 0; y < 100; ++y) {
            for (int x = 0; x < 100; ++x) {
                const bool head = std::hypot((x - 49.5) / 18, (y - 38.0) / 28) < 1;
                const bool body = y >= 60 && x >= 12 && x < 88;
                if (head || body || (x == 30 && y >= 60 - tuft && y < 60)) {
                    ++across[x];
                    ++along[y];
                }
            }
        }
        const aiq::ae::Silhouette silhouette = aiq::ae::judgeSilhouette(across, along, false);
        EXPECT_NEAR(silhouette.score, expected, 1e-5) << tuft;
        EXPECT_EQ(silhouette.headAcross.first, 33);
        EXPECT_EQ(silhouette.headAcross.last, 66);
    }
}

TEST(AeDarkSubject, IsLiftedTowardsTheTunedLevel)
{
    AeRig rig(backlit(person), tunedWith(offset::kDarkSubjectLevel, 32768 * 24 / 255));
    qv_aiq_ae_switches switches{.dark_subject = QV_AIQ_SWITCH_OFF};
    rig.aeSettings.switches = &switches;
    rig.run(45);
    const double plain = rig.level(kFace);
    switches.dark_subject = QV_AIQ_SWITCH_TUNING;
    rig.run(75);
    EXPECT_GT(rig.level(kFace), 1.2 * plain);
}

TEST(AeDarkSubject, MoreRegionsThanLabelsLeaveOnlyTheBest)
{
    // More than 256 dark squares of 7 x 7 cells, after a large block.
    constexpr int kSide = 200;
    const auto inBlock = [](int x, int y) { return x >= 40 && x < 159 && y >= 32 && y < 79; };
    std::vector<qv_aiq_color_cell> cells;
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            const std::uint8_t level = inBlock(x, y) || (y >= 88 && x % 8 < 7 && y % 8 < 7) ? 10 : 200;
            cells.push_back({level, level, level, level, 0});
        }
    }
    AeRig rig(sim::Scene(), {.maxGridWidth = kSide, .maxGridHeight = kSide});
    const qv_aiq_color_grid grid{cells.data(), kSide, kSide};
    const qv_aiq_frame_statistics frame{1, &rig.run(0), nullptr, &grid};
    ASSERT_EQ(qv_aiq_statistics_set(rig.handle(), &frame), QV_OK);
    rig.runAe();

    const auto labels = rig.note<std::uint8_t>(QV_MKN_FMT_U8, kRegionMapRecord);
    ASSERT_EQ(labels.size(), cells.size());
    EXPECT_EQ(std::ranges::count(labels, 2), 119 * 47 - 4 * 6); // the brush does not reach into the corners
    EXPECT_EQ(std::ranges::count(labels, 0) + std::ranges::count(labels, 2), std::ssize(labels));
}

} // namespace
} // namespace qv::test

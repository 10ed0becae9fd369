// Everything but the search: arguments, the fixed modes, the bracket, the region and the tuning record.
#include "aiq/af/layout.h"
#include "aiq/af/lens.h"
#include "aiq/af/tuning.h"
#include "tests/af/focus_rig.h"

#include <gtest/gtest.h>

#include <climits>

namespace qv::test {
namespace {

using sim::module::focusPosition;

/// The result of manual focus, once the lens has arrived.
qv_aiq_af_output focusManually(FocusRig& rig, const qv_aiq_focus_manual& manual)
{
    rig.afSettings.focus_mode = QV_AIQ_FOCUS_MANUAL;
    rig.afSettings.manual = &manual;
    rig.step();
    // The second step runs without a request and reports the result of the first, with the lens in
    // place. Clearing the pointer also keeps the rig from holding the address of an argument that
    // callers pass as a temporary.
    rig.afSettings.manual = nullptr;
    return rig.step();
}

qv_aiq_focus_manual atDistance(int millimetres)
{
    return {.distance_mm = millimetres, .kind = QV_AIQ_MANUAL_FOCUS_DISTANCE};
}

qv_aiq_focus_manual atPosition(int position)
{
    return {.lens_position = position, .kind = QV_AIQ_MANUAL_FOCUS_LENS_POSITION};
}

TEST(FocusSettings, MissingArgumentsAndStatisticsAreRefused)
{
    Rig rig;
    qv_aiq_af_output stale{};
    qv_aiq_af_output* output = &stale;
    EXPECT_EQ(qv_aiq_af_run(rig.handle(), &rig.afSettings, &output), QV_ERR_DATA);
    EXPECT_EQ(output, nullptr);
    EXPECT_EQ(qv_aiq_af_run(nullptr, &rig.afSettings, &output), QV_ERR_ARGUMENT);
    EXPECT_EQ(qv_aiq_af_run(rig.handle(), nullptr, &output), QV_ERR_ARGUMENT);
    EXPECT_EQ(qv_aiq_af_run(rig.handle(), &rig.afSettings, nullptr), QV_ERR_ARGUMENT);

    const qv_aiq_frame_statistics withoutGrids{};
    ASSERT_EQ(qv_aiq_statistics_set(rig.handle(), &withoutGrids), QV_OK);
    EXPECT_EQ(qv_aiq_af_run(rig.handle(), &rig.afSettings, &output), QV_ERR_ARGUMENT);
    // Unlike missing statistics, which leave the output null, statistics without grids give the
    // caller an idle result along with the error, with a distance and final_reached filled in.
    ASSERT_NE(output, nullptr);
    EXPECT_EQ(output->status, QV_AIQ_AF_IDLE);
    EXPECT_EQ(output->distance_mm, 10000u);
    EXPECT_EQ(output->final_reached, 1);
}

TEST(FocusSettings, ManualDistancesFollowTheThinLensFormula)
{
    for (const bool inverted : {false, true}) {
        FocusRig rig(sceneOf(subjectAt(250)), 500, QV_AIQ_FRAME_PREVIEW, inverted ? invertedModule() : RigSetup{});
        rig.camera.lens.inverted = inverted;
        for (const int millimetres : {2800, 1200, 500, 300, 100, 85}) {
            SCOPED_TRACE(testing::Message() << millimetres << " mm, inverted " << inverted);
            const qv_aiq_af_output result = focusManually(rig, atDistance(millimetres));
            EXPECT_LT(rig.errorFrom(focusPosition(millimetres)), 2.5);
            // Compared in dioptres because a fixed error in millimetres would not suit both ends:
            // 0.2 allows about 98 to 102 mm at 100 mm, but roughly 1.8 to 6.4 m at 2800 mm.
            EXPECT_NEAR(1000.0 / result.distance_mm, 1000.0 / millimetres, 0.2) << "dioptres";
            EXPECT_EQ(result.status, QV_AIQ_AF_FOCUSED);
            EXPECT_FALSE(result.move);
        }
        const int imageDistanceUm = 4390 + static_cast<int>(sim::module::lensExtensionUm(150));
        focusManually(rig, {.image_distance_um = imageDistanceUm, .kind = QV_AIQ_MANUAL_FOCUS_IMAGE_DISTANCE});
        EXPECT_LT(rig.errorFrom(focusPosition(150)), 2.5);
    }
}

TEST(FocusSettings, ManualTargetsStayWithinTheLens)
{
    FocusRig rig(sceneOf(subjectAt(250)), 300);
    EXPECT_EQ(focusManually(rig, {.kind = QV_AIQ_MANUAL_FOCUS_HOLD}).lens_position, 300);
    // 10 mm and 65 mm ask for more than the table reaches, as does the largest image distance, and
    // all three stop at one macro end. Positions given directly are held to the actuator's 0 to
    // 1023 instead.
    const int macroEnd = focusManually(rig, atDistance(10)).lens_position;
    EXPECT_GT(macroEnd, focusPosition(85));
    EXPECT_EQ(focusManually(rig, atDistance(65)).lens_position, macroEnd);
    EXPECT_EQ(
        focusManually(rig, {.image_distance_um = INT_MAX, .kind = QV_AIQ_MANUAL_FOCUS_IMAGE_DISTANCE}).lens_position,
        macroEnd);
    EXPECT_EQ(focusManually(rig, atPosition(700)).lens_position, 700);
    EXPECT_EQ(focusManually(rig, atPosition(INT_MAX)).lens_position, 1023);
    EXPECT_EQ(focusManually(rig, atPosition(INT_MIN)).lens_position, 0);

    const aiq::af::LensTable table;
    // With a focal length of 65 mm, a subject at 65 mm stands at the focal point, where the thin
    // lens formula has 1/f - 1/d = 0 and no finite image distance. The macro end is the answer
    // there.
    EXPECT_EQ(positionFromDistance(table, {.focalLengthUm = 65000}, 65), table.macroEnd);
    EXPECT_EQ(positionFromDistance(table, {.extensionAt100mmUm = 16}, 500), table.infinity);
    EXPECT_EQ(positionFromDistance(table, {}, 2800), 181);
    // 178 lies halfway from infinity at 175 to the 181 of 2800 mm, and the distance is halfway
    // too: (10000 + 2800) / 2 = 6400. Here it is linear in millimetres, not in dioptres.
    EXPECT_EQ(distanceFromPosition(table, 178), 6400u);
}

TEST(FocusSettings, AFixedModeEndsARunningSearchAndAutoStartsAnother)
{
    FocusRig rig(sceneOf(subjectAt(340)), 154);
    for (const auto& [mode, position] :
         {std::pair{QV_AIQ_FOCUS_INFINITY, 154.0}, std::pair{QV_AIQ_FOCUS_HYPERFOCAL, focusPosition(2800)}}) {
        rig.afSettings.focus_mode = QV_AIQ_FOCUS_AUTO;
        // Runs seven frames for their effect; the count of moves is ignored. The check after it
        // makes sure that the search is still under way, or the fixed mode would have nothing to
        // end.
        rig.movesIn(7);
        ASSERT_FALSE(rig.af->final_reached);
        rig.afSettings.focus_mode = mode;
        EXPECT_EQ(rig.focus(2), 2);
        EXPECT_EQ(rig.af->status, QV_AIQ_AF_FOCUSED);
        EXPECT_LT(rig.errorFrom(position), 2.5);
    }
}

std::vector<int> bracket(const Rig& rig, std::uint8_t count, int start, std::uint32_t direction)
{
    const qv_aiq_af_bracket_request request{.count = count, .start_position = start, .direction = direction};
    qv_aiq_af_bracket_set* set = nullptr;
    if (qv_aiq_af_bracket(rig.handle(), &request, &set) != QV_OK)
        return {};
    return {set->lens_positions, set->lens_positions + count};
}

TEST(FocusSettings, BracketsStepByATwelfthOfTheRange)
{
    // Without any tuning the table runs from 100 over 175 and 400 to 430.
    std::unique_ptr<qv_aiq_context, void (*)(qv_aiq_context*)> untuned(
        qv_aiq_init(nullptr, nullptr, nullptr, 80, 60, nullptr, nullptr), qv_aiq_deinit);
    qv_aiq_af_bracket_request request{.count = 3, .start_position = 398};
    qv_aiq_af_bracket_set* set = nullptr;
    ASSERT_EQ(qv_aiq_af_bracket(untuned.get(), &request, &set), QV_OK);
    // A twelfth of the 225 positions from 175 to 400 is 18 in whole numbers, so a request that
    // names no direction gives 398 - 18, 398 and 398 + 18.
    EXPECT_EQ(std::vector(set->lens_positions, set->lens_positions + 3), (std::vector{380, 398, 416}));
    EXPECT_EQ(std::vector<int>(set->distances_mm, set->distances_mm + 3), (std::vector{100, 86, 85}));
    request = {.count = 13, .start_position = 200};
    EXPECT_EQ(qv_aiq_af_bracket(untuned.get(), &request, &set), QV_ERR_ARGUMENT);
    EXPECT_EQ(set->lens_positions[0], 380);
    EXPECT_EQ(qv_aiq_af_bracket(untuned.get(), nullptr, &set), QV_ERR_ARGUMENT);
    EXPECT_EQ(set, nullptr);

    const Rig plain(sim::Scene(), {.nvm = sim::sampleNvm().image()});
    const Rig inverted(sim::Scene(), invertedModule());
    EXPECT_EQ(bracket(plain, 3, 300, QV_AIQ_AF_BRACKET_TO_MACRO), (std::vector{300, 323, 346}));
    // The third step would reach 54 but stops at 74, which is 80 below the infinity of 154.
    EXPECT_EQ(bracket(plain, 3, 100, QV_AIQ_AF_BRACKET_TO_INFINITY), (std::vector{100, 77, 74}));
    // On the inverted actuator the way to macro counts down. Each position is 1023 minus the plain
    // one: 723 mirrors 300, and 700 mirrors 323.
    EXPECT_EQ(bracket(inverted, 3, 1023 - 300, QV_AIQ_AF_BRACKET_TO_MACRO), (std::vector{723, 700, 677}));
}

/// Left, top, right and bottom of the windows, in cells, as the makernote reports them.
std::array<int, 4> regionOf(FocusRig& rig)
{
    rig.step();
    const auto edge = [&](std::uint16_t name, int cells) {
        return static_cast<int>(std::lround(rig.note<float>(QV_MKN_FMT_F32, name).at(0) * cells));
    };
    return {edge(4, rig.gridWidth), edge(6, rig.gridHeight), edge(5, rig.gridWidth), edge(7, rig.gridHeight)};
}

TEST(FocusSettings, TheWindowsCoverTheRegionAndStayOnTheGrid)
{
    // The window is left, top, width and height in 8192ths of the frame; one of zeros leaves the
    // region at its default. A small window is enlarged and kept on the grid: 500 of 8192 is about
    // 5 of 80 cells, but the corner case gets cells 56 to 80.
    struct Case {
        const char* name;
        int width, height;
        qv_aiq_frame_kind kind;
        qv_aiq_af_window window;
        std::array<int, 4> expected;
    };
    const Case cases[] = {
        {"default", 24, 18, QV_AIQ_FRAME_PREVIEW, {}, {3, 3, 21, 15}},
        {"too few columns to overlap", 19, 15, QV_AIQ_FRAME_PREVIEW, {}, {2, 3, 17, 12}},
        {"odd, but enough columns to overlap", 21, 9, QV_AIQ_FRAME_PREVIEW, {}, {4, 1, 16, 7}},
        {"whole frame, rounded up beyond the grid", 81, 62, QV_AIQ_FRAME_PREVIEW, {0, 0, 8192, 8192}, {1, 1, 79, 61}},
        {"small, in a corner", 80, 60, QV_AIQ_FRAME_PREVIEW, {7692, 0, 500, 500}, {56, 0, 80, 18}},
        {"absurd", 80, 60, QV_AIQ_FRAME_PREVIEW, {INT_MAX, INT_MIN, INT_MAX, -1}, {26, 0, 80, 39}},
        {"partly left of and above the frame", 80, 60, QV_AIQ_FRAME_PREVIEW, {-300, -200, 4000, 4000}, {0, 0, 36, 27}},
        {"centred on its visible part", 80, 60, QV_AIQ_FRAME_PREVIEW, {-290, -2566, 4695, 8129}, {0, 1, 42, 40}},
        {"wholly left of the frame", 80, 60, QV_AIQ_FRAME_PREVIEW, {-5000, 1000, 3000, 3000}, {0, 0, 54, 39}},
        {"past the right edge", 80, 60, QV_AIQ_FRAME_PREVIEW, {5200, 1000, 3000, 3000}, {26, 0, 80, 39}},
        {"wide video ignores the caller", 80, 45, QV_AIQ_FRAME_VIDEO, {0, 0, 3000, 3000}, {0, 0, 80, 45}},
    };
    for (const Case& c : cases) {
        FocusRig rig(sceneOf(subjectAt(250)), 200, c.kind);
        rig.gridWidth = c.width;
        rig.gridHeight = c.height;
        rig.afSettings.window_mode = QV_AIQ_FOCUS_WINDOW_CALLER;
        rig.afSettings.window = &c.window;
        EXPECT_EQ(regionOf(rig), c.expected) << c.name;
    }

    FocusRig face(sceneOf(subjectAt(250)), 200);
    face.gridWidth = 80;
    face.gridHeight = 60;
    // A face has edges where the window has a size, so a left of -300 and a width of 4000 become a
    // right edge of 3700. That is 36 of the 80 cells, the edge expected below.
    face.faces.push_back({.left = -300, .top = -200, .right = 3700, .bottom = 3800});
    EXPECT_EQ(regionOf(face), (std::array{0, 0, 36, 27})) << "a face at the border, as the caller's window above";

    FocusRig rig(sceneOf(subjectAt(250)), 200);
    regionOf(rig);
    rig.gridWidth = 24;
    rig.gridHeight = 18;
    // Exposes a frame on the new grid without running focus on it. The next run has to notice by
    // itself that the region was laid out for another grid.
    rig.expose();
    EXPECT_EQ(regionOf(rig), cases[0].expected) << "the grid changed while focus was not running";
}

aiq::af::Tuning decoded(const sim::TuningRecord& record)
{
    return aiq::af::loadTuning(tuning::buildCalibrationSet(sim::Tuning{{record}}.aiqb(), nullptr, nullptr, {}));
}

TEST(FocusSettings, TheTuningRecordScalesTheDefaultsAndCannotBreakThem)
{
    using namespace sim::focus_offset;
    const auto ratios = [](const aiq::af::Tuning& tuning) {
        const auto& r = tuning.departure;
        return std::array{r.slight, r.mild, r.clear, r.strong, r.drastic};
    };
    EXPECT_EQ(ratios(decoded(sim::focusRecord())), (std::array{7, 5, 4, 3, 2}));
    // 512 halves the ratios and rounds halves up: 7, 5 and 3 become 4, 3 and 2 rather than 3, 2
    // and 1.
    EXPECT_EQ(ratios(decoded(sim::focusRecord().setU16(kMonitorScale, 512))), (std::array{4, 3, 2, 2, 1}));

    const auto scaled = decoded(sim::focusRecord().setU16(kSteadyScales, 128).setU16(kSteadyScales + 2, 65535));
    EXPECT_EQ(scaled.steady.brightnessChange, 72);
    EXPECT_EQ(scaled.steadyInVideo.noise, 1);
    EXPECT_EQ(decoded(sim::focusRecord().setU16(kStepScales + 2, 512)).steps.video, 10);
    // A zero in the first scale sets the second aside too: 512 gave a video step of 10 above, and
    // here the step is 20.
    EXPECT_EQ(decoded(sim::focusRecord().setU16(kStepScales + 2, 512).setU16(kStepScales, 0)).steps.video, 20);

    const auto layout = [](int columns, int rows, std::uint8_t version = 101, int flags = sim::focus_flag::kDefault) {
        sim::TuningRecord record = sim::focusRecord(flags).setU8(kColumns, columns).setU8(kRows, rows);
        record.version = version;
        const auto tuning = decoded(record);
        return std::pair{tuning.columns, tuning.rows};
    };
    EXPECT_EQ(layout(4, 2), std::pair(4, 2));
    // A refused layout falls back to 5 x 3 as a whole, so its valid rows or columns are not kept
    // either. The causes are no columns, sixteen windows, version 100, and a record without the
    // default flag.
    for (const auto& refused : {layout(0, 3), layout(4, 4), layout(4, 2, 100), layout(4, 2, 101, 0)})
        EXPECT_EQ(refused, std::pair(5, 3));
}

TEST(FocusSettings, TheLayoutNamesItsWindowsAndQuorums)
{
    struct Case {
        // The quorums are fractions of the window count, rounded down but at least one: a quarter
        // of 15 windows is 3, and a quarter of 3 windows is 1, not 0.
        int columns, rows;
        std::array<int, 5> quorums; // quarter, third, half, two thirds, three quarters
        std::array<int, 5> cross;   // centre, up, left, right, down
        std::vector<int> corners;
        int bottomRowStart;
    };
    // Windows are numbered row by row. In the cases with fewer than three rows, up and down are
    // the centre itself, there are no corners, and bottomRowStart equals the count, so no window
    // lies in a bottom row: 8 for 4 x 2.
    const Case cases[] = {
        {5, 3, {3, 5, 7, 10, 11}, {7, 2, 6, 8, 12}, {0, 4, 10, 14}, 10},
        {3, 3, {2, 3, 4, 6, 6}, {4, 1, 3, 5, 7}, {0, 2, 6, 8}, 6},
        {4, 2, {2, 2, 4, 5, 6}, {4, 4, 3, 5, 4}, {}, 8},
        {3, 1, {1, 1, 1, 2, 2}, {1, 1, 0, 2, 1}, {}, 3},
        {1, 1, {1, 1, 1, 1, 1}, {0, 0, 0, 0, 0}, {}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.columns << " x " << c.rows);
        const aiq::af::Layout layout(c.columns, c.rows);
        EXPECT_EQ(layout.count, c.columns * c.rows);
        EXPECT_EQ((std::array{layout.quarter, layout.third, layout.half, layout.twoThirds, layout.threeQuarters}),
                  c.quorums);
        EXPECT_EQ((std::array{layout.centre, layout.up, layout.left, layout.right, layout.down}), c.cross);
        std::uint32_t crossBits = 0;
        for (const int window : c.cross)
            crossBits |= 1u << window;
        // Neighbours that are missing repeat the centre, and setting bits lets the repeats fall
        // together: 4 x 2 leaves the three windows 3, 4 and 5.
        EXPECT_EQ(layout.cross.bits(), crossBits) << "the centre belongs to the cross";
        std::vector<int> corners;
        for (int window = 0; window < layout.count; ++window) {
            if (layout.corners.has(window))
                corners.push_back(window);
        }
        EXPECT_EQ(corners, c.corners);
        EXPECT_EQ(layout.bottomRowStart, c.bottomRowStart);
    }
}

} // namespace
} // namespace qv::test

// Records, refusals, tuning, logs and the GDC's rules.
#include "dvs/fixed_point.h"
#include "dvs/gdc_constraints.h"
#include "dvs/global_motion.h"
#include "sim/tuning/container_writer.h"
#include "tests/dvs/rig.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

namespace qv::test {
namespace {

// Sends the driver's messages to DvsRig::printed, where the tests look for them.
constexpr qv_print_hooks kHooks{DvsRig::print};

// A named function, because EXPECT_PRED2 then prints both strings when it fails.
bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

/// Two entries: the first for sources of 3000 pixels and more.
sim::TuningRecord tuningRecord(int level, int count, int gridPerArea = 2, int waveLength = 48)
{
    // The level and the count are written as given, while the number of entries stays two. A count
    // of 3 or 200 therefore promises more than the body holds.
    auto body = sim::recordBody().u16(level).u16(1024).u16s({4096, 4096, 2048, 2048, 0, 0});
    body.u8(90).u8(200).u8(0).u8(25).u8(1).u8(2).u8(3).u8(4).u8(5).at(34).u16(count);
    body.u16s({3000, 1000, 0, 0, 0, 0, 3, 96}).u16s({640, 480, 0, 0, 0, 0, gridPerArea, waveLength});
    return {706, 1, body.bytes()};
}

/// Of starting and configuring. The messages are in DvsRig::printed.
qv_status statusWith(sim::ByteVector blob)
{
    DvsRig::printed.clear();
    const qv_aiq_tuning_binary tuning{blob.data(), static_cast<std::uint32_t>(blob.size())};
    qv_dvs2_context* context = nullptr;
    // A failed init leaves no context behind, so there is nothing to release on this path.
    if (const qv_status status = qv_dvs2_init(&context, &tuning, nullptr, nullptr, &kHooks))
        return status;
    const qv_dvs2_setup setup = fullHdSetup();
    const qv_status status = qv_dvs2_config(context, &setup, 1);
    qv_dvs2_deinit(context);
    return status;
}

TEST(DvsTuning, ReadsTheRecordOrFallsBackOrRefuses)
{
    // Another record comes first, so the driver has to search for its own.
    const auto blobOf = [](const sim::TuningRecord& record) { return sim::Tuning{{{1, 1, {0}}, record}}.aiqb(); };
    // One byte too many, so the blob's size no longer agrees with its contents.
    sim::ByteVector wrongSize = blobOf(tuningRecord(2, 2));
    wrongSize.push_back(0);
    sim::ByteVector overlong = blobOf(tuningRecord(2, 200));
    overlong[24 + 16 + 2] = 1;
    // A record that cannot be found, or has an unknown level, still gives QV_OK with defaults. A
    // record that is found but holds unusable values makes the setup fail. At level 2 the values
    // come from the second entry, 2 and 48, since the source has fewer than 3000 pixels; level 1
    // takes other ones.
    const std::tuple<sim::ByteVector, qv_status, const char*> cases[] = {
        {blobOf(tuningRecord(2, 2)), QV_OK, "grid_per_area = 2\nqv_dvs: wave length = 48\n"},
        {blobOf(tuningRecord(2, 2)), QV_OK, "= 0.015625\nqv_dvs: cutoff_frequency = 0.062500 0.062500 0.031250"},
        // Weights 100 (capped), 0 and 25 of 106 / 2 quads, at 547.28 quads a unit.
        {blobOf(tuningRecord(2, 2)), QV_OK, "DisplaceLimit = 0.136353 0.076699 0.000000 0.022000 0.000000"},
        {blobOf(tuningRecord(1, 2)), QV_OK, "grid_per_area = 1\nqv_dvs: wave length = 64\n"},
        {blobOf(tuningRecord(0, 2)), QV_OK, "axis_weight = {80, 5, 15, 0, 0}"},
        {blobOf(tuningRecord(3, 2)), QV_OK, "unknown DVS_Level.\nqv_dvs: ... Using default"},
        {wrongSize, QV_OK, "record not found"},
        {overlong, QV_OK, "record not found"},
        {blobOf(tuningRecord(2, 3)), QV_ERR_NO_MEMORY, "InitDvisFacade was failed"},
        {blobOf(tuningRecord(2, 2, 0)), QV_ERR_NO_MEMORY, "no area size"},
        {blobOf(tuningRecord(2, 2, 1, 0)), QV_ERR_NO_MEMORY, "no wave length"},
        {blobOf(tuningRecord(2, 2, 6)), QV_ERR_NO_MEMORY, "too small"},
    };
    for (const auto& [blob, status, message] : cases) {
        EXPECT_EQ(statusWith(blob), status) << message;
        EXPECT_PRED2(contains, DvsRig::printed, message);
    }
}

TEST(DvsInterface, RefusesImpossibleSetupsAndIsThenUnconfigured)
{
    // Each case spoils one property of a setup that is otherwise accepted, so the message can be
    // traced to that property.
    const std::pair<void (*)(qv_dvs2_setup&), const char*> cases[] = {
        {[](qv_dvs2_setup& s) { s.grid_size = 0; }, "grid size"},
        {[](qv_dvs2_setup& s) { s.grid_size = 400; }, "too small"},
        {[](qv_dvs2_setup& s) { s.output_bq.height_bq = 0; }, "picture size"},
        {[](qv_dvs2_setup& s) { s.source_bq.width_bq = 0x7FFFFFFF; }, "picture size"},
        {[](qv_dvs2_setup& s) { s.envelope_bq.width_bq = 1146; }, "nothing of the source"},
        {[](qv_dvs2_setup& s) { s.envelope_bq.width_bq = 1; }, "violated envelope. [1, 108]"},
        {[](qv_dvs2_setup& s) { s.oydim_y = 0; }, "argument fail"},
        {[](qv_dvs2_setup& s) { s.oxdim_uv = 31; }, "argument fail"},
        {[](qv_dvs2_setup& s) { s.nonblanking_ratio = NAN; }, "non-blanking"},
        {[](qv_dvs2_setup& s) {
             // This size and the one below keep the output at 16:9, so it is the amount of
             // reduction that is refused and not the shape.
             s.output_bq = {400, 225};
         },
         "violated scaling ratio. [2.000000 vs 1.000000]"},
        {[](qv_dvs2_setup& s) {
             s.output_bq = {560, 315};
         },
         "violated GDC FW Constraint"},
    };
    // Configured successfully to begin with, so that the refusals below have a configuration to
    // take away.
    DvsRig rig(fullHdSetup());
    for (const auto& [spoil, message] : cases) {
        qv_dvs2_setup setup = fullHdSetup();
        spoil(setup);
        DvsRig::printed.clear();
        EXPECT_EQ(qv_dvs2_config(rig.context, &setup, 1), QV_ERR_NO_MEMORY) << message;
        EXPECT_PRED2(contains, DvsRig::printed, message);
    }
    // NaN compares false with everything, so a plain check for zoom <= 0 would let it through.
    for (const float zoom : {0.0f, -1.0f, NAN, INFINITY})
        EXPECT_EQ(qv_dvs2_config(rig.context, &rig.setup, zoom), QV_ERR_NO_MEMORY) << zoom;
    // After a refusal the old configuration is gone: statistics and morph table are turned down,
    // while execute has nothing to do and succeeds.
    EXPECT_EQ(qv_dvs2_set_statistics(rig.context, rig.statistics), QV_ERR_ARGUMENT);
    EXPECT_EQ(qv_dvs2_execute(rig.context), QV_OK);
    EXPECT_EQ(qv_dvs2_get_morph_table(rig.context, rig.table), QV_ERR_ARGUMENT);

    // Zoom alone needs no statistics grid.
    const qv_dvs2_setup zoomOnly = fullHdSetup(0, 0);
    EXPECT_EQ(qv_dvs2_config(rig.context, &zoomOnly, 2), QV_OK);
    EXPECT_EQ(qv_dvs2_get_morph_table(rig.context, rig.table), QV_OK);
    // Configured without a grid, the context still has no place for statistics.
    EXPECT_EQ(qv_dvs2_set_statistics(rig.context, rig.statistics), QV_ERR_ARGUMENT);
    EXPECT_EQ(qv_dvs2_set_digital_zoom_magnitude(rig.context, 0.5f), QV_ERR_ARGUMENT);
    EXPECT_EQ(qv_dvs2_set_wave_length(rig.context, 0), QV_ERR_ARGUMENT);

    // Starts out non-null to show that a failed init clears the pointer. It is a copy, so the rig
    // can still release its own context.
    qv_dvs2_context* other = rig.context;
    EXPECT_EQ(qv_dvs2_init(&other, nullptr, nullptr, nullptr, nullptr), QV_ERR_NO_MEMORY);
    EXPECT_EQ(other, nullptr);
}

TEST(DvsInterface, ZoomingOutGivesUpTheAxesThatTheGdcCannotFollow)
{
    // Reduced by 1.45, a block covers 92.8 of 95 lines: too many for this envelope's zoom and rotation.
    qv_dvs2_setup setup = fullHdSetup();
    setup.output_bq = {640, 360};
    setup.envelope_bq = {218, 120};
    // Starts at a magnitude of 2, which the GDC can follow, and is lowered to 1 afterwards.
    DvsRig rig(setup, 2);
    DvsRig::printed.clear();
    EXPECT_EQ(qv_dvs2_set_digital_zoom_magnitude(rig.context, 1), QV_OK);
    // The four zeros at the end are the axes given up. The call succeeds without them.
    EXPECT_PRED2(contains, DvsRig::printed, ", 0.000000, 0.000000, 0.000000, 0.000000};");
    rig.run();
    // The source's centre is at 577, and half the output is 320 quads wide: 577 - 464 = 113.
    EXPECT_NEAR(rig.morph().chroma.sourceOf(0, 0)[0], 577 - 320 * 1.45, 0.01);
    // Configuring from scratch is stricter than changing the zoom: the same setup at the same
    // magnitude is refused here.
    EXPECT_EQ(qv_dvs2_config(rig.context, &setup, 1), QV_ERR_NO_MEMORY);

    setup.envelope_bq = {96, 54}; // reduced by 1.64
    // Must succeed, or the refusal below would merely come from an unconfigured context.
    ASSERT_EQ(qv_dvs2_config(rig.context, &setup, 2), QV_OK);
    EXPECT_EQ(qv_dvs2_set_digital_zoom_magnitude(rig.context, 1), QV_ERR_ARGUMENT);
}

TEST(DvsInterface, RecordsHaveTheDriversLayoutAndAreCheckedAgainstTheStream)
{
    DvsRig rig(fullHdSetup());
    // The vertical block starts with even cosine, even sine; entry 15 is a quarter wave into an eighth of the window.
    const std::int16_t* block = rig.coefficients->vertical.even_cosine;
    EXPECT_EQ((std::array{block[15], block[640 + 15], block[2 * 640 + 15], block[3 * 640 + 15]}),
              (std::array<std::int16_t, 4>{0, 6992, 0, 1200}));
    // The peak of the window is 1, which is 8192 steps and saturates at 8191.
    EXPECT_EQ(block[127], 8191);
    // The eight planes of 21 x 11 cells lie one after another, so the last starts seven planes
    // after the first.
    EXPECT_EQ(rig.statistics->horizontal.odd_sine - rig.statistics->vertical.even_cosine, 7 * 21 * 11);

    // Of a larger grid, the configured 18 x 10 cells are taken.
    qv_dvs2_stat_planes planes = *rig.statistics;
    planes.grid.width = 21;
    planes.grid.height = 11;
    // Row 9, column 17: the last of the 18 x 10 cells, found with the stored row length of 21.
    planes.horizontal.odd_sine[9 * 21 + 17] = 1 << 26;
    ASSERT_EQ(qv_dvs2_set_statistics(rig.context, &planes), QV_OK);
    const float* vertical = nullptr;
    const float* horizontal = nullptr;
    ASSERT_EQ(qv_dvs2_get_prod_ptr(rig.context, &vertical, &horizontal), QV_OK);
    // The last of 4 * 18 * 10 values. 2^26 comes out as 0.5, so full scale is 2^27.
    EXPECT_EQ(horizontal[4 * 180 - 1], 0.5f);
    for (const auto side : {&qv_dvs2_grid_desc::width, &qv_dvs2_grid_desc::row_stride, &qv_dvs2_grid_desc::height,
                            &qv_dvs2_grid_desc::stored_rows}) {
        // Restored in each pass, so that one dimension at a time is too small; 9 is less than both
        // 18 and 10.
        planes.grid = rig.statistics->grid;
        planes.grid.*side = 9;
        EXPECT_EQ(qv_dvs2_set_statistics(rig.context, &planes), QV_ERR_ARGUMENT);
    }

    // The total stays the same, so the two counts have to be checked separately.
    std::swap(rig.coefficients->grid.horizontal_coefficients, rig.coefficients->grid.vertical_coefficients);
    EXPECT_EQ(qv_dvs2_get_coefficients(rig.context, rig.coefficients), QV_ERR_DATA);
    // One row fewer than the stream needs.
    --rig.table->height_uv;
    EXPECT_EQ(qv_dvs2_get_morph_table(rig.context, rig.table), QV_ERR_ARGUMENT);

    // 2^16 * 2^16 is 0 in 32 bits, and a wrapped size would pass for a tiny request.
    const qv_dvs2_grid_desc wrapping{.row_stride = 1 << 16, .stored_rows = 1 << 16};
    qv_dvs2_stat_planes* none = nullptr;
    EXPECT_EQ(qv_dvs2_allocate_statistics(&wrapping, &none), QV_ERR_NO_MEMORY);
}

// A file that does not exist reads as an empty string, just like an empty one.
std::string contentsOf(const char* path)
{
    std::ostringstream text;
    text << std::ifstream(path).rdbuf();
    return text.str();
}

TEST(DvsLogs, AreWrittenOnlyWhenSwitchedOn)
{
    namespace fs = std::filesystem;
    const fs::path home = fs::current_path();
    // The random suffix keeps test processes that run side by side out of each other's folder.
    const fs::path folder = fs::temp_directory_path() / ("dvs_logs_" + std::to_string(std::random_device()()));
    fs::create_directory(folder);
    // Applies to the whole process, and the relative log paths depend on it. It has to be undone
    // before the folder is removed.
    fs::current_path(folder);
    {
        // The block around the rig ends its life before the folder goes. The motion log has its
        // flag set from the start, yet stays empty until the switches below are on.
        const qv_dvs2_log_files files{"logs/info", 0, "logs/coefficients", 0, "logs/motion", 1, "logs/initial"};
        DvsRig rig(fullHdSetup(), 1, nullptr, &files);
        rig.seeShifted(0, 0);
        EXPECT_FALSE(fs::exists("logs/get_coeff.log"));
        EXPECT_EQ(contentsOf("logs/info") + contentsOf("logs/coefficients") + contentsOf("logs/motion"), "");
        // The initial log needs no switch. 1080 lines are rounded up to 17 blocks of 64, which is
        // 1088.
        EXPECT_PRED2(contains, contentsOf("logs/initial"), "#AOut_h:           1088\n");

        qv_dvs2_set_enable_info_log(rig.context, 1);
        qv_dvs2_set_enable_fp_log(rig.context, 1);
        qv_dvs2_set_wave_length(rig.context, 32);
        // Repeated after the change of wave length, so that the coefficients logged are those for
        // 32.
        rig.uploadCoefficients();
        rig.seeShifted(0, 0);
        qv_dvs2_morph_table_log(rig.context, "logs/table");
        EXPECT_PRED2(contains, contentsOf("logs/info"),
                     "### Get_AreaPhase\n----- HCPhase0 ----- => SenseH\n0.745058 + 0.0");
        EXPECT_PRED2(contains, contentsOf("logs/info"), "### PrevDisplace\n");
        EXPECT_PRED2(contains, contentsOf("logs/coefficients"), "WaveLength:  32\n");
        EXPECT_PRED2(contains, contentsOf("logs/motion"), "### Global_Motion\n");
        // 0.999878 is 8191 / 8192, the saturated peak.
        EXPECT_PRED2(contains, contentsOf("logs/get_coeff.log"), "\n127 0.999878 0.000000 0.000000 0.000000\n");
        EXPECT_PRED2(contains, contentsOf("logs/table"), " 102400 58048\n");

        // A single missing folder, such as logs above, is created, but not two nested ones, and
        // init then fails.
        const qv_dvs2_log_files tooDeep{"one/two/info", 1};
        qv_dvs2_context* context = nullptr;
        EXPECT_EQ(qv_dvs2_init(&context, nullptr, nullptr, &tooDeep, &kHooks), QV_ERR_NO_MEMORY);
    }
    fs::current_path(home);
    fs::remove_all(folder);
}

TEST(DvsGeometry, CountsTheAreasAndRoundsAsTheIspDoes)
{
    qv_dvs2_setup setup = fullHdSetup(4, 16);
    setup.source_bq = {960, 540};
    setup.output_bq = {800, 450};
    setup.envelope_bq = {150, 84};
    DvsRig::printed.clear();
    DvsRig rig(setup);
    // 960 / 16 = 60 and 540 / 16 = 33.75, cut to 33. An area spans two cells along its own axis,
    // which leaves 33 - 1 = 32 rows for the vertical ones and 60 - 1 = 59 columns for the
    // horizontal ones. Together that is 60 * 32 + 59 * 33 = 3867 samples.
    for (const char* member : {"GridCountH  = 60\n", "GridCountV  = 33\n", "VAreaNumX = 60\n", "VAreaNumY = 32\n",
                               "HAreaNumX = 59\n", "HAreaNumY = 33\n", "SampleNum = 3867\n", "AreaInv = 0.500000\n"})
        EXPECT_PRED2(contains, DvsRig::printed, member);
    // These cover whole cells: 33 * 16 = 528 and 60 * 16 = 960.
    EXPECT_EQ(
        (std::array{rig.coefficients->grid.vertical_coefficients, rig.coefficients->grid.horizontal_coefficients}),
        (std::array{528u, 960u}));

    // Halves round to the even neighbour: 1.5 becomes 2 and -2.5 becomes -2. The range is
    // lopsided, so 1 saturates while -1 fits.
    const std::pair<double, int> q13[] = {{1, 8191}, {-1, -8192}, {0.5 / 8192, 0}, {1.5 / 8192, 2}, {-2.5 / 8192, -2}};
    for (const auto& [value, steps] : q13)
        EXPECT_EQ(dvs::toQ13(value), steps) << value;
    // Negative positions become 0, and 8192 * 1024 saturates one step lower, at 0x7FFFFF.
    const std::pair<float, std::uint32_t> q10[] = {{-0.25f, 0},       {0.5f / 1024, 0},      {1.5f / 1024, 2},
                                                   {577, 577 * 1024}, {8191.999f, 0x7FFFFF}, {8192, 0x7FFFFF}};
    for (const auto& [pixels, steps] : q10)
        EXPECT_EQ(dvs::toQ10(pixels), steps) << pixels;
}

TEST(DvsMedian, TakesTheFirstValueThatReachesHalfTheWeight)
{
    // The weights belong to the values 3, 1 and 2, in that order. With 1, 2, 1 the total is 4, and
    // the value 1 alone reaches the half, 2. Without any weight the smallest value wins.
    const std::pair<std::array<float, 3>, float> cases[] = {{{1, 1, 1}, 2}, {{5, 0, 0}, 3}, {{1, 2, 1}, 1}, {{}, 1}};
    for (const auto& [weights, median] : cases) {
        // Built anew for each case and deliberately unsorted, so the median has to do the
        // ordering.
        dvs::Vote votes[] = {{3, weights[0], 0}, {1, weights[1], 1}, {2, weights[2], 2}};
        EXPECT_EQ(dvs::weightedMedian(votes), median);
    }
}

TEST(DvsConstraints, EachRuleRefusesItsTetragon)
{
    struct Case {
        std::array<std::int64_t, 8> pixels; ///< x and y of the corners
        qv_dvs2_hw_config mode;
        const char* objection;
    };
    // Several rows differ from a neighbour in one respect, to show where a limit lies: the same
    // tetragon is refused in mode {0, 1, 1} and allowed in {0, 1, 2}, and a lower edge shifted by
    // 70 is refused where 50 is allowed.
    const Case cases[] = {
        {{0, 0, 100, 13, 0, 20, 100, 33}, {0, 0, 0}, "allowed"},
        {{0, 0, 100, 16, 0, 32, 100, 48}, {0, 0, 0}, "allowed"},
        {{0, 16, 100, 0, 0, 48, 100, 32}, {0, 0, 0}, "Not enough lines"},
        {{0, 0, 100, 14, 0, 20, 100, 34}, {0, 2, 0}, "Not enough lines"},
        {{0, 0, 130, 0, 0, 20, 130, 20}, {0, 1, 1}, "Coordinates not allowed"},
        {{0, 0, 130, 0, 0, 20, 130, 20}, {0, 1, 2}, "allowed"},
        {{0, 0, 64, 0, 0, 20, 64, 20}, {0, 3, 3}, "Coordinates not allowed"},
        {{2, 0, 60, 0, 0, 20, 62, 20}, {0, 1, 2}, "X1"},
        {{0, 0, 62, 0, 2, 20, 60, 20}, {0, 1, 2}, "X0"},
        {{0, 0, 60, 0, 0, 32, 60, 32}, {1, 0, 0}, "WOI not configured"},
        {{0, 0, 62, 0, 0, 20, 62, 20}, {1, 2, 0}, "WOI configured to 64x32"},
        {{0, 2, 60, 0, 0, 10, 60, 12}, {1, 1, 1}, "Y1"},
        {{0, 0, 60, 2, 0, 12, 60, 10}, {1, 1, 1}, "Y0"},
        {{0, 0, 60, 0, 70, 12, 130, 12}, {1, 0, 0}, "Not enough vectors"},
        {{0, 0, 60, 0, 50, 12, 110, 12}, {1, 0, 0}, "allowed"},
    };
    for (const Case& each : cases) {
        const auto corner = [&](int i) {
            // Pixels become the fixed-point positions of the morph table, with 10 fractional bits.
            return dvs::WindowPoint{each.pixels[2 * i] * 1024, each.pixels[2 * i + 1] * 1024};
        };
        const auto verdict = dvs::checkTetragon({corner(0), corner(1), corner(2), corner(3)}, each.mode, {64, 32});
        // A null objection stands for a tetragon that passes.
        const std::string said = verdict.objection ? verdict.objection : "allowed";
        EXPECT_TRUE(said.starts_with(each.objection)) << "case " << &each - cases << ": " << said;
    }

    // Blocks 64 pixels tall are beyond any column scan.
    DvsRig rig(fullHdSetup());
    rig.run();
    // Starts as 1, so the 0 must come from the call. A refused table is reported here and not
    // through the status.
    std::uint32_t allowed = 1;
    EXPECT_EQ(qv_dvs2_check_gdc_constraints(rig.context, &allowed, QV_DVS2_SCAN_COLUMNS, 1, 0), QV_OK);
    EXPECT_EQ(allowed, 0u);
    // The last of 30 x 17 blocks, counted from 0.
    EXPECT_PRED2(contains, DvsRig::printed, "qv_dvs:x=29 y=16\n");
}

TEST(SimulatedWarp, FollowsTheDriversRecordInBothPlanes)
{
    DvsRig rig(fullHdSetup(0), 2);
    ASSERT_EQ(qv_dvs2_get_morph_table(rig.context, rig.table), QV_OK);
    // 1920 x 1080 pixels take 30 x 17 luma blocks of 64, whose corners form 31 x 18 points. The
    // chroma plane has half as many columns of blocks, 15, and thus 16 points across.
    auto record = sim::ByteWriter().u32s({0, 31, 18, 16, 18, 0});
    for (const auto* array :
         {rig.table->xcoords_y, rig.table->ycoords_y, rig.table->xcoords_uv, rig.table->ycoords_uv}) {
        const std::int64_t address = reinterpret_cast<std::intptr_t>(array);
        // Low half first. The record carries addresses and not the coordinates, so the rig's table
        // must still exist when it is decoded.
        record.u32(address).u32(address >> 32);
    }
    const auto table = sim::MorphTable::decode(record.bytes());
    // Must hold before the table is dereferenced below.
    ASSERT_TRUE(table);

    // The output's centre shows the source's, one quad further on.
    sim::Nv12 source(2304, 1296);
    // Row 650, column 1154 is the upper left pixel of quad (577, 325).
    source.bytes[650 * 2304 + 1154] = 200;
    // Cb and Cr alternate, so the second byte of the pair is Cr.
    source.bytes[source.chromaOffset(1154, 650) + 1] = 100;
    const sim::Nv12 output = sim::warp(source, *table, 1920, 1080);
    EXPECT_NEAR(output.luma(960, 540), 200, 1);
    // At twice the size, this pixel falls halfway between the bright one and its dark neighbour:
    // (200 + 0) / 2.
    EXPECT_NEAR(output.luma(961, 540), 100, 2);
    EXPECT_NEAR(output.cr(960, 540), 100, 1);
    EXPECT_EQ(output.cb(960, 540), 0);
    // A quad is the mean of its four pixels, one of which is lit: 200 / 4.
    EXPECT_EQ(sim::quadPicture(source).at(577, 325), 50);
}

} // namespace
} // namespace qv::test

// The library's numbers, against values worked out by hand.
#include "sim/camera/camera.h"
#include "sim/tuning/sample_tuning.h"
#include "tests/isp/rig.h"
#include "tests/support/allocations.h"
#include "tuning/makernote.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <numeric>

namespace qv::test {
namespace {

// Stands in for a damaged measurement: the tests feed it in as an analog gain, a white ratio, a
// matrix entry and a brightness factor, and each time expect a finite result.
constexpr float kNan = std::numeric_limits<float>::quiet_NaN();

sim::TuningRecord sensorRecord(int width, int height, int depth = 10, int order = 0)
{
    return record(2, {width, height, depth, order});
}

TEST(IspStatistics, RoundsSaturatesAndRefusesTheImpossible)
{
    IspRig rig({});
    // A block of 8 x 8 has 64 pixels, and sums of 16-bit depth lie 8 bits above a byte, so a sum
    // is divided by 64 x 256 = 16384. The first cell sits on the edges: 8192 is exactly half and
    // rounds up to 1, 8191 rounds down to 0, and 1 << 22 gives 256, which is held at 255.
    const std::array<qv_isp_2_2_raw_cell, 3> cells{
        {{0, 64, {8192, 8191, 1 << 22, 0xFFFFFFFF}, 7, 0x80000000}, {0, 32, {100 << 14, 0, 0, 0}}, {0, 65}}};
    const qv_isp_2_2_raw_statistics sound{
        .width = 3, .height = 1, .block_size = 8, .block_shift = 3, .sum_depth = 16, .cells = cells.data()};
    qv_aiq_color_grid* colour = nullptr;
    qv_aiq_focus_grid* focus = nullptr;
    ASSERT_EQ(qv_isp_2_2_statistics_convert(rig.context.get(), &sound, &colour, &focus), QV_OK);

    using Raw = qv_isp_2_2_raw_statistics;
    // Each change spoils one aspect of a fresh copy, so a refusal can be put down to that alone. A
    // width of 80 * 60 + 1 is one cell more than a grid of 80 x 60 holds, and 0xFFFF squared
    // exceeds 31 bits, so a cell count kept in a signed int would overflow.
    for (const auto spoil : std::initializer_list<void (*)(Raw&)>{
             [](Raw& raw) { raw.cells = nullptr; }, [](Raw& raw) { raw.width = 80 * 60 + 1; },
             [](Raw& raw) { raw.width = raw.height = 0xFFFF; }, [](Raw& raw) { raw.block_shift = 16; },
             [](Raw& raw) { raw.sum_depth = 1; }, [](Raw& raw) { raw.sum_depth = 0xFFFFFFFF; }}) {
        Raw raw = sound;
        spoil(raw);
        EXPECT_EQ(qv_isp_2_2_statistics_convert(rig.context.get(), &raw, &colour, &focus), QV_ERR_DATA);
    }
    EXPECT_EQ(qv_isp_2_2_statistics_convert(rig.context.get(), &sound, &colour, nullptr), QV_ERR_DATA);

    // Both pointers are read after the refused calls above, so a refusal must leave the grids of
    // the first conversion intact. The fifth byte of a cell falls as its second field rises: 32 of
    // 64 gives 32 x 255 / 64, cut to 127, while 64 gives 0 and 65 stays at 0 instead of wrapping
    // round.
    EXPECT_EQ(ints(std::span(reinterpret_cast<const std::uint8_t*>(colour->cells), 15)),
              (Ints{1, 0, 255, 255, 0, 100, 0, 0, 0, 127, 0, 0, 0, 0, 0}));
    EXPECT_EQ((Ints{colour->width, colour->height, focus->width, focus->block_width, focus->block_height}),
              (Ints{3, 1, 3, 8, 8}));
    // The response 0x80000000 keeps its bit pattern and so turns into the least signed value; it
    // is not held at the greatest.
    EXPECT_EQ((Ints{focus->response_a[0], focus->response_b[0]}), (Ints{7, INT32_MIN}));
}

TEST(IspStatistics, AgreesWithTheCameraAndAllocatesNothingInAFrame)
{
    sim::Camera camera(sim::Scene::chart());
    camera.light.lux = 5000;
    camera.step();
    const sim::Statistics& seen = camera.statistics();
    const qv_isp_2_2_raw_statistics raw{.width = 80,
                                        .height = 60,
                                        .block_shift = sim::module::kCellShift,
                                        .sum_depth = sim::module::kSumDepth,
                                        .cells = seen.cells.data()};
    qv_mkn_buffer* makernote = qv_mkn_init(0, 8192, 32768);
    IspRig rig(sim::sampleTuning().records, makernote);
    rig.setShading(9, 7, [](int, int x, int) { return 4096 + 100 * x; });
    rig.setGbce({0, 200, 255}, {900, 100});
    qv_aiq_color_grid* colour = nullptr;
    qv_aiq_focus_grid* focus = nullptr;
    // Opening the context, the shading and the curves are set up before the count starts, so only
    // the conversion and the run have to do without allocating. Their return values are dropped
    // here; the checks below on the grids show that the conversion did its work.
    EXPECT_EQ(0u, allocationsDuring([&] {
                  qv_isp_2_2_statistics_convert(rig.context.get(), &raw, &colour, &focus);
                  rig.run();
              }));
    ASSERT_TRUE(colour);
    EXPECT_EQ(std::memcmp(colour->cells, seen.colour.data(), seen.colour.size()), 0);
    EXPECT_TRUE(std::equal(seen.focusB.begin(), seen.focusB.end(), focus->response_b));
    qv_mkn_uninit(makernote);
}

TEST(IspTuning, RefusesDamagedRecords)
{
    // Packs a single record into a container of its own, so whether it opens depends on that
    // record alone.
    const auto opens = [](const sim::TuningRecord& only) {
        return openIsp(sim::writeContainer("AIQB", {&only, 1}, 4)) != nullptr;
    };
    EXPECT_TRUE(opens(record(0x146, {1, 256, 1, 2})));
    EXPECT_TRUE(opens(record(0x200, {0xFFFF}))) << "another library's";
    EXPECT_TRUE(opens(record(0x14A, {1, 256, 1, 2, 3, 4, 5, 6, 7, 8}, 100)));
    // Most of these are too short for what they announce: 0x186 claims two rows of three words but
    // holds one, and 0x144 claims four points and holds three. 0x14A grows with its version: 10
    // words up to 100, a count word more from 101, four thresholds more from 102. So the 10 words
    // that open above are too few at 101, and 11 are too few at 102.
    for (const sim::TuningRecord& bad :
         {record(0x140, {}), record(0x153, {}), record(0x1D3, {}), record(0x143, {1, 2}), record(0x144, {4, 0, 1, 2}),
          record(0x145, {1, 0, 0}), record(0x186, {2, 256, 1, 2}), record(0x14C, {1, 2, 3, 4, 5, 6}), record(0x150, {}),
          record(0x14A, {1, 256, 1, 2, 3, 4, 5, 6, 7, 8}, 101),
          record(0x14A, {1, 256, 1, 2, 3, 4, 5, 6, 7, 8, 1}, 102)})
        EXPECT_FALSE(opens(bad)) << std::hex << bad.id;

    sim::ByteVector blob = sim::Tuning{{anyIspRecord()}}.aiqb();
    // Byte 24 begins the first record, with its size. The first attempt must fail on the stale
    // checksum; sealing then makes the checksum match again, so that the second can fail only on
    // the size itself.
    blob[24] += 8;
    EXPECT_FALSE(openIsp(blob)) << "checksum";
    sim::seal(blob);
    EXPECT_FALSE(openIsp(blob)) << "a record that runs past the blob";
    EXPECT_FALSE(qv_isp_2_2_init(nullptr, 80, 60, nullptr, nullptr));
}

TEST(IspTuning, EachFrameTakesWholeRecordsFromItsBestSet)
{
    // Three sets of gain_single; a table of bytes against one of words; a pair of zeros that yields to the next set.
    IspRig rig({record(0x14F, {1, 256, 9}), record(0x14F, {1, 256, 10}), record(0x1CF, {1, 256, 20}),
                record(0x18F, {1, 256, 30}), record(0x186, {1, 256, 5, 6}),
                record(0x14B, {1, 256, 0x0201, 0x0403, 0x0605, 0x0807}),
                record(0x1D2, {1, 256, 11, 12, 13, 14, 15, 16, 17, 18}), record(0x14D, {0, 0}, 101),
                record(0x1CD, {3, 4}, 101)});
    struct Case {
        qv_aiq_frame_kind kind;
        Ints expected;
    };
    // The sets differ by a fixed step in the record number: 0x14F serves stills, 0x18F video and
    // 0x1CF previews. Of two records with the same number the later wins, hence 10 and not 9.
    // Video finds its own gain_single, 30, but no octet table, and takes the preview's 0x1D2
    // before the stills' table of bytes.
    for (const Case& c : {Case{QV_AIQ_FRAME_STILL, {10, 64, 3}}, Case{QV_AIQ_FRAME_CONTINUOUS, {10, 64, 3}},
                          Case{QV_AIQ_FRAME_PREVIEW, {20, 12, 13}}, Case{QV_AIQ_FRAME_VIDEO, {30, 12, 13}}}) {
        rig.input.frame_kind = c.kind;
        const auto& table = rig.run();
        EXPECT_EQ((Ints{*table.gain_single, table.gain_octet_u16->values[1], table.gain_octet_u16->sensitivities[0]}),
                  c.expected);
        // 0x186 belongs to the video set, yet it is the sole record of its kind here, so stills
        // and previews take its 6 as well.
        EXPECT_EQ((Ints{table.gain_pair_wb_block->values[1], *table.tuning_pair_low, *table.tuning_pair_high}),
                  (Ints{6, 3, 4}));
    }

    // The preview set has a record, but the stills' set has none at all, and then even a preview
    // gets the default 0 instead of 20. In the rig above, 0x186 could serve every kind of frame
    // because stills had records of their own.
    IspRig withoutStills({record(0x1CF, {1, 256, 20})});
    withoutStills.input.frame_kind = QV_AIQ_FRAME_PREVIEW;
    const auto& defaults = withoutStills.run();
    EXPECT_EQ((Ints{*defaults.gain_single, defaults.wb_gain_block->shift, defaults.gamma_curve[2]->entries[128],
                    defaults.tone_curve_a->entries[10]}),
              (Ints{0, 2, 2047, 29}));
    ASSERT_TRUE(defaults.lens_shading_block) << "the default switches the shading off";
    EXPECT_EQ(defaults.lens_shading_block->enabled, 0u);

    qv_data_ref out{};
    // A run without input still succeeds and yields a full table of 56 pointers with defaults
    // behind them; a missing context is an error.
    EXPECT_EQ(qv_isp_2_2_run(rig.context.get(), nullptr, &out), QV_OK);
    EXPECT_EQ(out.size, 56 * sizeof(void*));
    EXPECT_EQ(*static_cast<qv_isp_2_2_param_table*>(out.data)->gain_single, 0);
    EXPECT_EQ(qv_isp_2_2_run(nullptr, nullptr, &out), QV_ERR_ARGUMENT);
}

TEST(IspTuning, ReadsTheWholeSixteenBitVersion)
{
    const sim::TuningRecord octet = record(0x14A, {1, 256, 4000, 8, 8, 8, 400, 800, -400, 400, 3, 40, 80, 120, 160}, 0);
    sim::ByteVector aiqb = sim::Tuning{{octet}}.aiqb();
    // The record was written as version 0. Were only the low byte read, it would still count as
    // older than 101, and the exponent and thresholds checked below would not be taken from it.
    // The blob has to be sealed after this change, or it would be refused for its checksum.
    aiqb[24 + 5] = 1; // the high byte: version 256
    sim::seal(aiqb);
    IspRig rig({});
    rig.context = openIsp(aiqb);
    ASSERT_TRUE(rig.context);
    const qv_isp_2_2_gain_octet& block = *rig.run().gain_octet_block;
    EXPECT_EQ(block.exponent, 3) << "the count word of version 101 on";
    EXPECT_EQ(ints(block.thresholds), (Ints{40, 80, 120, 160})) << "the table of version 102 on";
}

TEST(IspFilters, FollowTheGain)
{
    // Four rows of a sensitivity and two values, out of order on purpose, with 512 listed twice:
    // the first of the two, 10 and 65535, must win over 99.
    IspRig rig({record(0x146, {4, 65535, 65535, 0, 1024, 40, 65535, 512, 10, 65535, 512, 99, 99})});
    struct Case {
        float analog, digital;
        Ints expected;
    };
    // A total gain of 1 is a sensitivity of 256. So 2 x 1.5 gives 768, halfway between the rows at
    // 512 and 1024, and the value halfway between 10 and 40 is 25. Below the first row its values
    // hold, and 16 x 16 = 65536 is held at 65535. An analog gain below 1 or not a number makes the
    // digital gain count for nothing: 0.9 x 4 would otherwise land near 34.
    for (const Case& c :
         {Case{1, 1, {10, 65535}}, Case{2, 1, {10, 65535}}, Case{2, 1.5f, {25, 65535}}, Case{0.9f, 4, {10, 65535}},
          Case{kNan, 4, {10, 65535}}, Case{16, 12, {48902, 16643}}, Case{16, 16, {65535, 0}}}) {
        rig.exposure = {0, c.analog, c.digital};
        EXPECT_EQ(ints(rig.run().gain_pair_wb_block->values), c.expected) << c.analog << " x " << c.digital;
    }
}

TEST(IspFilters, FollowTheLevelsAndModes)
{
    IspRig rig({record(0x147, {1, 256, 1000, 40000, 3, 4, 5}), record(0x148, {1, 256, 100, 200, 300}),
                record(0x149, {1, 256, 6000, 10, 20, 30}), record(0x14E, {1, 256, 60000, 7, 8}),
                record(0x152, {1, 256, 1, 2, 100, 5000, 0, 0, 0, 0}), record(0x14F, {1, 256, 77}),
                record(0x14A, {1, 256, 4000, 8, 8, 8, 400, 800, -400, 400, 3, 40, 80, 120, 160}, 102),
                record(0x143, {4, 5, 6}), record(0x150, {11, 22})});
    rig.input.denoise_level = 0xE0; // -32
    rig.input.sharpen_level = 127;
    // The reference is read again after the later runs, so each run must rewrite the same table
    // and blocks in place.
    const auto& table = rig.run();
    // The denoise level of -32 scales strengths by 0.8: 1000 becomes 800, and 60000 below becomes
    // 48000. The three values beside the strengths stay as tuned.
    EXPECT_EQ(ints(table.gain_quint_block->strengths), (Ints{800, 32000}));
    EXPECT_EQ(ints(table.gain_quint_block->values), (Ints{3, 4, 5}));
    EXPECT_EQ(ints(table.gain_triple_a->values), (Ints{48000, 7, 8}));
    EXPECT_EQ(ints(table.gain_octet_u16->sensitivities), (Ints{200, 8191, 0, 0, 0, 0}));
    // Full sharpening multiplies by five here. 10, 20 and 30 become 50, 100 and 150, while 6000
    // would pass the limit of the field and stops at 8191.
    EXPECT_EQ(ints(table.gain_quad->values), (Ints{8191, 50, 100, 150}));
    EXPECT_EQ(ints(table.gain_triple_b->values), (Ints{300, 200, 600}));
    EXPECT_EQ(ints(table.sharpening_block->limits), (Ints{22, 11, 22}));
    // Copied out as plain 16-bit numbers, which also pins the order of the fields in memory: the
    // exponent, four thresholds, then the gains and limits.
    std::array<std::int16_t, 13> octet{};
    std::memcpy(octet.data(), table.gain_octet_block, sizeof octet);
    // 4000 x 5 = 20000 does not fit below 8191, so everything is divided by 4 and the exponent
    // goes from 3 to 5. That leaves 5000 for 4000, 10 for each 8, and thresholds of 10 to 40 for
    // 40 to 160. The last limit, a positive 400, comes out as 0.
    EXPECT_EQ(ints(octet), (Ints{5, 10, 20, 30, 40, 5000, 10, 10, 10, 100, 200, -100, 0}));

    rig.input.denoise_mode = QV_ISP_FILTER_REDUCED;
    rig.input.sharpen_mode = QV_ISP_FILTER_OFF;
    rig.run();
    // Reduced denoising clears gain_quint_block but keeps the tuned gain_single of 77; switching
    // it off below takes that to 0 too. A filter that is off still has its block, filled with
    // neutral values.
    EXPECT_EQ((Ints{table.gain_quint_block->values[0], *table.gain_single}), (Ints{0, 77}));
    EXPECT_EQ(ints(table.gain_triple_b->values), (Ints{0, 256, 0}));
    std::memcpy(octet.data(), table.gain_octet_block, sizeof octet);
    EXPECT_EQ(ints(octet), (Ints{0, 0, 0, 0, 0, 0, 0, 0, 0, 8191, 8191, -8192, -8192}));

    rig.input.denoise_mode = QV_ISP_FILTER_OFF;
    rig.run();
    EXPECT_EQ((Ints{table.gain_quad->values[0], table.gain_octet_u16->values[1], *table.gain_single}), (Ints{0, 0, 0}));
    EXPECT_EQ(ints(table.gain_triple_a->values), (Ints{65535, 32, 0}));
    EXPECT_EQ(ints(table.tuning_triple->values), (Ints{4, 5, 6}));
}

TEST(IspCurves, AreResampledAndReshaped)
{
    IspRig rig({record(0x144, {3, 0, 900, 300})});
    const auto& table = rig.run();
    const std::uint16_t* gamma = table.gamma_curve[0]->entries;
    const std::uint16_t* tone = table.tone_curve_a->entries;
    EXPECT_EQ((Ints{gamma[0], gamma[128], gamma[256]}), (Ints{0, 4095, 4095})) << "a hump stops at the top";

    std::vector<std::uint16_t> ramp(1024);
    std::iota(ramp.begin(), ramp.end(), 0);
    rig.setGbce(ramp, {1000, 60000});
    rig.input.short_curves = 0;
    rig.adapted.brightness_factor = 1.5f;
    rig.run();
    // The second curve is scaled by the brightness factor: 1000 x 1.5 = 1500, while 60000 x 1.5 =
    // 90000 is held at 65535.
    EXPECT_EQ((Ints{gamma[255], tone[700], table.tone_curve_b->entries[0], table.tone_curve_b->entries[1023]}),
              (Ints{4094, 700, 1500, 65535}));

    rig.input.effects = QV_ISP_EFFECT_BLACK_AND_WHITE;
    rig.run();
    // The curves turn into a step at their middle: 0 in the lower half and the former top value in
    // the upper.
    EXPECT_EQ((Ints{gamma[127], gamma[128], tone[511], tone[512]}), (Ints{0, 4094, 0, 1023}));

    rig.input.short_curves = 1;
    rig.input.effects = QV_ISP_EFFECT_INVERT_CURVES;
    rig.setGbce({0, 2048, 1024});
    rig.run();
    // Each entry is taken from the last one, 1024, and held at 0. Entry 32 lies a quarter of the
    // way up to 2048, at 512, and gives 1024 - 512 = 512; the peak at entry 128 would give -1024.
    EXPECT_EQ((Ints{tone[0], tone[32], tone[128], tone[256]}), (Ints{1024, 512, 0, 0}));

    rig.input.effects = 0;
    rig.setGbce({0, 1024});
    rig.input.brightness = -32; // squares
    rig.run();
    // Entry 64 lies a quarter of the way along, and a quarter squared is a sixteenth: 1024 / 16 =
    // 64. The end points do not move.
    EXPECT_EQ((Ints{tone[64], tone[128], tone[256]}), (Ints{64, 256, 1024}));
    rig.input.brightness = 0;
    rig.input.contrast = 127; // the fifth power of each half
    rig.run();
    // Entry 64 is the middle of the lower half: 512 x (1/2)^5 = 16. The upper half mirrors it, so
    // entry 192 is 1024 - 16.
    EXPECT_EQ((Ints{tone[64], tone[128], tone[192]}), (Ints{16, 512, 1008}));
    rig.setGbce({0, 1});
    rig.run();
    EXPECT_EQ((Ints{tone[0], tone[256]}), (Ints{0, 1})) << "too flat to bend";
}

TEST(IspColour, GainsMatricesAndSaturationFitTheirFields)
{
    IspRig rig({record(0x14C, {8192, 8192, 8192, 8192, 8192, 400, 1, 10, 20, 30, 40})});
    const auto& table = rig.run();
    // Sets the white point, runs, and returns the four gains followed by their shared shift. The
    // block reference is fetched through the table each time.
    const auto gains = [&](float red, float blue) {
        rig.white.preferred_r_per_g = red;
        rig.white.preferred_b_per_g = blue;
        rig.run();
        Ints values = ints(table.wb_gain_block->gains);
        values.push_back(table.wb_gain_block->shift);
        return values;
    };
    EXPECT_EQ(ints(table.ccm_block->entries), (Ints{4096, -4096, 4096, 4096, 4096, 0, 4096, -4096, -4096}));
    EXPECT_EQ(ints(table.yuv_conversion_block->entries), (Ints{255, 44, 47, 0, -169, -171, 0, -214, 148}));
    // A gain is the inverse of its ratio, raised until the least is 1: ratios of 2 and 0.5 give
    // red 1, green 2 and blue 4. With a shift of 3, a gain of 1 is 2^(16 - 3) = 8192, hence 8192,
    // 16384 and 32768. The order is green, red, blue, green.
    EXPECT_EQ(gains(2, 0.5f), (Ints{16384, 8192, 32768, 16384, 3}));
    EXPECT_EQ(gains(kNan, 0.5f), (Ints{32768, 32768, 32768, 32768, 1}));
    // Even at the greatest shift, 15, where 1 is stored as 2, the red gain is far out of range and
    // is held at 65535.
    EXPECT_EQ(gains(1e-30f, 1), (Ints{2, 65535, 2, 2, 15}));

    rig.matrix = {1.5f, -0.5f, 0, -0.25f, 1.75f, -0.5f, 0, -0.5f, 1.5f};
    rig.run();
    EXPECT_EQ(table.ccm_block->fraction_bits, 11);
    // A row (r, g, b) is stored as (r + g + b, g - r - b, r - b). The middle row (-0.25, 1.75,
    // -0.5) becomes (1, 2.5, 0.25). With 12 fraction bits 2.5 would be 10240, over the limit of
    // 8191, so the whole matrix drops to 11 bits and 2.5 is stored as 5120.
    EXPECT_EQ(ints(table.ccm_block->entries), (Ints{2048, -4096, 3072, 2048, 5120, 512, 2048, -4096, -3072}));
    // Luma of b: 256 x (0.299 x -2 + 0.587 x 2.5 + 0.114 x -2)
    EXPECT_EQ(table.yuv_conversion_block->entries[1], 164);

    rig.matrix = {1e9f, 0, 0, 0, kNan, 0, 0, 0, 1};
    rig.run();
    EXPECT_EQ(table.ccm_block->fraction_bits, 0);
    // The huge entry uses up all the fraction bits and is still held at 8191, so the sound last
    // row is left with plain ones. The row with the entry that is not a number becomes zeros.
    EXPECT_EQ(ints(table.ccm_block->entries), (Ints{8191, -8191, 8191, 0, 0, 0, 1, -1, -1}));
    EXPECT_EQ(table.yuv_conversion_block->entries[1], 44) << "the default";
    rig.input.effects = QV_ISP_EFFECT_MONO | QV_ISP_EFFECT_SEPIA;
    EXPECT_EQ(rig.run().yuv_conversion_block->entries[0], 141);

    const auto strength = [&](float factor, int level, float distance, qv_isp_2_2_effect effects) {
        rig.adapted.brightness_factor = factor;
        rig.input.saturation = static_cast<std::int8_t>(level);
        rig.white.distance = distance;
        rig.input.effects = effects;
        const qv_isp_2_2_strength& block = *rig.run().strength_block;
        return Ints{block.gains[0], block.gains[5], block.exponent, block.knees[3]};
    };
    // Twice 8192 is 16384, too big for the field, so all gains are divided by 4 and the exponent
    // rises from 1 to 3: 400 x 2 / 4 = 200. The knees are not scaled. In the next case the broken
    // factor counts as 1 and the level of -64 halves the gains, which then fit without a change of
    // exponent.
    EXPECT_EQ(strength(2, 0, 0, 0), (Ints{4096, 200, 3, 40}));
    EXPECT_EQ(strength(kNan, -64, 0, 0), (Ints{4096, 200, 1, 40}));
    EXPECT_EQ(strength(1, 127, 1, QV_ISP_EFFECT_VIVID), (Ints{6144, 300, 4, 40}));
    EXPECT_EQ(strength(1.5f, 0, 2, 0), (Ints{0, 0, 1, 40}));
}

TEST(IspColour, HueTablesAreChosenAndCombined)
{
    // Kind, temperature, and the first entry of every sector.
    sim::ByteWriter tables = sim::recordBody().u16(5);
    for (const std::array<int, 3> table : {std::array{0, 3000, 1000}, std::array{0, 0, 2000}, std::array{0, 6000, 3000},
                                           std::array{2, 0, 100}, std::array{2, 0, 16384}}) {
        tables.u16(table[0]).u16(table[1]);
        for (int sector = 0; sector < 16; ++sector)
            tables.u16s({table[2], 0, 0, 8192});
    }
    IspRig rig({{0x145, 100, tables.bytes()}});
    // Runs the frame at each call, so changes to the input made between two checks take effect.
    const auto sector = [&](int index) { return ints(rig.run().hue_sector_block->matrices[index]); };
    // Entries are stored at half the tuning's scale: 8192 becomes 4096, and the 3000 of the table
    // for 6000 becomes 1500.
    EXPECT_EQ(sector(0), (Ints{1500, 0, 0, 4096}));
    rig.white.cct = 4500;
    EXPECT_EQ(sector(0), (Ints{500, 0, 0, 4096})) << "the first of two equally near";
    rig.input.frame_kind = QV_AIQ_FRAME_VIDEO;
    // Video takes the table with temperature 0, whatever the measured one: 2000 / 2 = 1000.
    EXPECT_EQ(sector(0), (Ints{1000, 0, 0, 4096}));
    rig.input.effects = QV_ISP_EFFECT_SKY_BLUE | QV_ISP_EFFECT_GRASS_GREEN;
    EXPECT_EQ(sector(0), (Ints{2375, -3072, 0, 4096})) << "the built-in sky, then the tuning's last grass";
    rig.input.effects = 0;
    rig.input.hue = -64;
    // A hue of -64 is a quarter turn: it swaps the rows of the matrix (1000, 0, 0, 4096) and
    // negates one of them.
    EXPECT_EQ(sector(5), (Ints{0, 4096, -1000, 0}));
}

TEST(IspSensor, BlackLevelsAreReorderedAndMadeUpFor)
{
    struct Case {
        int depth, order;
        Ints levels;
        int shadingGain;
    };
    // The first level, 16384, acts as 64 with eight fraction bits. At a depth of 10 that is a
    // sixteenth of the range, and the shading gain makes up for it: 256 x 16 / 15 = 273. At 16
    // bits it is too small to show, and at 6 bits it fills the whole range, so the gain stays at
    // 256. The levels themselves are stored divided by 4, in the order the sensor calls for.
    for (const Case& c : {Case{10, 0, {4096, 2, 3, 4}, 273}, Case{10, 1, {2, 4096, 4, 3}, 273},
                          Case{16, 2, {3, 4, 4096, 2}, 256}, Case{6, 9, {4, 3, 2, 4096}, 256}}) {
        IspRig rig({anyIspRecord(), sensorRecord(2560, 1920, c.depth, c.order)});
        rig.blackLevels = {16384, 8, 12, 16};
        rig.setShading(2, 2, [](int, int, int) { return 4096; });
        const auto& table = rig.run();
        EXPECT_EQ(ints(table.black_level_block->levels), c.levels);
        EXPECT_EQ(table.lens_shading_block->tables[0][5], c.shadingGain);
        EXPECT_EQ(table.lens_shading_block->tables[3][5], 256);
    }
}

TEST(IspSensor, ShadingIsResampledToTheCrop)
{
    IspRig rig({anyIspRecord()});
    EXPECT_FALSE(rig.run().lens_shading_block);

    rig.crop = {0, 0, 1920, 1080, 1, 2, 2, 3};
    rig.setShading(4, 4, [](int channel, int x, int y) { return 4096 + 1600 * channel + 800 * x + 480 * y * (x + 1); });
    const qv_isp_2_2_lens_shading& block = *rig.run().lens_shading_block;
    // The scales turn 1920 x 1080 into 1920 x 1/2 = 960 by 1080 x 2/3 = 720. The grid follows the
    // crop before scaling, in cells of 128: 15 cells across need 16 points, and 8.4 cells down are
    // rounded up to 9 and need 10.
    ASSERT_EQ((Ints{block.enabled, block.frame_width, block.frame_height, block.grid_width, block.grid_height}),
              (Ints{1, 960, 720, 16, 10}));
    for (int i = 0; i < 160; ++i) {
        const int row = i / 16;
        const double x = i % 16 / 5.0;
        // Gains are stored as 256 for the tuning's 4096, so slopes shrink by 16: 800 becomes 50,
        // and the third channel starts at 256 + 200 = 456. The 16 columns span the source's four
        // end to end, hence the division by 5.
        EXPECT_NEAR(block.tables[2][i], 456 + 50 * x + 10 * row * (x + 1), 0.6)
            << "a bilinear source stays so, at " << i;
    }

    // 14 to 13 points, where rounding carries the last one past the source; and down to the least grid there is.
    for (const int side : {12 * 128, 128}) {
        rig.crop = {0, 0, static_cast<std::uint16_t>(side), static_cast<std::uint16_t>(side), 1, 1, 1, 1};
        rig.setShading(14, 14, [](int, int x, int) { return 4096 + 160 * x; });
        rig.run();
        const int points = static_cast<int>(block.grid_width);
        ASSERT_EQ(points, side / 128 + 1);
        for (int x = 0; x < points; ++x)
            EXPECT_NEAR(block.tables[3][(points - 1) * points + x], 256 + 10 * ((x + 0.5) * 14 / points - 0.5), 1);
    }

    // The first two have a zero in a scale, the third needs more grid points than fit. Each
    // follows a good run, so the old tables must be dropped and not merely marked as disabled.
    for (const qv_aiq_sensor_crop crop :
         {qv_aiq_sensor_crop{0, 0, 640, 480, 1, 0, 1, 1}, qv_aiq_sensor_crop{0, 0, 640, 480, 1, 1, 0, 1},
          qv_aiq_sensor_crop{0, 0, 5000, 5000, 1, 1, 1, 1}}) {
        rig.crop = crop;
        EXPECT_EQ(rig.run().lens_shading_block->enabled, 0u);
        EXPECT_FALSE(block.tables[0]);
    }
    rig.crop = {0, 0, 640, 480, 1, 1, 1, 1};
    // A source with a single column leaves nothing to interpolate between.
    rig.setShading(1, 9, [](int, int, int) { return 4096; });
    EXPECT_EQ(rig.run().lens_shading_block->enabled, 0u);

    // The cell size depends on the sensor's width: 32 below 1000, 64 from there and 128 at 4000.
    // The crop of 640 then gives 20, 10 or 5 cells and one point more.
    for (const auto& [width, gridWidth] : {std::pair{999, 21u}, std::pair{1000, 11u}, std::pair{4000, 6u}}) {
        IspRig sized({anyIspRecord(), sensorRecord(width, 1000)});
        sized.crop = rig.crop;
        sized.setShading(2, 2, [](int, int, int) { return 4096; });
        EXPECT_EQ(sized.run().lens_shading_block->grid_width, gridWidth);
    }
}

TEST(IspMakernote, TellsHowTheLastFrameWasProcessed)
{
    qv_mkn_buffer* store = qv_mkn_init(0, 4096, 16384);
    // Asks twice: the first call, without a destination, fills in the size in the request, and the
    // second copies the bytes into a string of that size.
    const auto read = [&](qv_mkn_dfid format, std::uint16_t name, const char* key = nullptr) {
        const qv_data_ref blob = qv_mkn_prepare(store, QV_MKN_SECOND_SECTION);
        qv_mkn_item_head request{0, format, 0, name};
        qv_mkn_get_record(&blob, key, &request, nullptr);
        std::string bytes(request.size, '\0');
        qv_mkn_get_record(&blob, key, &request, bytes.data());
        return bytes;
    };
    IspRig rig({anyIspRecord()}, store);
    rig.setShading(2, 2, [](int, int, int) { return 4096; });
    rig.input.frame_kind = QV_AIQ_FRAME_PREVIEW;
    rig.run();
    // Taken before the still frame, as the base for the growth checked at the end.
    const std::uint32_t previewBytes = qv_mkn_prepare(store, QV_MKN_SECOND_SECTION).size;
    EXPECT_EQ(ints(read(QV_MKN_FMT_U8, 0x21C)), Ints{0});

    // A narrower crop makes a smaller grid, 1280 / 128 + 1 = 11 points across, so the second run
    // has to replace records of another size.
    rig.crop.width = 1280;
    rig.setGbce({0, 255});
    rig.input.frame_kind = QV_AIQ_FRAME_STILL;
    rig.input.contrast = 5;
    rig.input.sharpen_level = 9;
    rig.input.effects = QV_ISP_EFFECT_MONO | QV_ISP_EFFECT_SKY_BLUE;
    rig.run();
    EXPECT_EQ(read(QV_MKN_FMT_TEXT, 0x21A, tuning::ispMakernoteKey()), "QV_ISP 2.2 v2.0_002.000");
    EXPECT_NE(read(QV_MKN_FMT_TEXT, 0x21A), "QV_ISP 2.2 v2.0_002.000");
    EXPECT_EQ(ints(read(QV_MKN_FMT_S8, 0x21F)), (Ints{0, 5, 0, 0, 11, 2, 0, 2, 9}));
    EXPECT_EQ(ints(read(QV_MKN_FMT_U8, 0x21B)), Ints{2});
    EXPECT_EQ(read(QV_MKN_FMT_U16, 0x210).size(), 2u * 11 * 2) << "in place of the wider crop's";
    // The net growth is 4 tables of 11 x 16 two-byte gains plus 8 bytes. Had the second run
    // appended new copies of the records the preview had already stored, the blob would have grown
    // by more.
    EXPECT_EQ(qv_mkn_prepare(store, QV_MKN_SECOND_SECTION).size - previewBytes, 8u + 4 * 11 * 16 * 2);
    EXPECT_EQ((Ints{std::ssize(read(QV_MKN_FMT_U32, 0x202)), std::ssize(read(QV_MKN_FMT_U32, 0x20B)),
                    std::ssize(read(QV_MKN_FMT_S32, 0x213)), std::ssize(read(QV_MKN_FMT_U16, 0x216))}),
              (Ints{20, 24, 52, 514}));
    qv_mkn_uninit(store);
}

} // namespace
} // namespace qv::test

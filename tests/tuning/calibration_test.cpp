/*
 * Edits a sample tuning and a sample NVM and checks what calibrate() makes of the two for lens
 * shading, white points and focus. A case changes records or NVM fields in a Module and then calls
 * withNvm() or withoutNvm(), which build the binary images anew from the present state. Only
 * withNvm() hands over the makernote store, so a note tells of the latest such call and has to be
 * read after it. Expected values come from a known vignette, known red factors or positions worked
 * out by hand.
 */
#include "sim/camera/module.h"
#include "sim/tuning/characterisation_records.h"
#include "tests/tuning/support.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace qv::tuning {
namespace {

using namespace test;
using sim::recordBody;
namespace module = sim::module;

constexpr int kWidth = sim::kShadingGridWidth;
constexpr int kHeight = sim::kShadingGridHeight;

/// A tuning and an NVM to edit, and what the calibration makes of them.
struct Module {
    sim::Tuning tuning{sim::characterisationRecords()};
    sim::Nvm nvm = sim::sampleNvm();
    Store store{qv_mkn_init(0, 4096, 0)};

    CalibrationSet withNvm() const { return calibrate(tuning.aiqb(), nvm.image(), store.get()); }
    CalibrationSet withoutNvm() const { return calibrate(tuning.aiqb()); }

    template <typename T>
    std::vector<T> note(qv_mkn_dfid format, std::uint16_t name) const
    {
        return recordIn<T>(qv_mkn_prepare(store.get(), 0), format, name);
    }

    // 0 and 1 tell which interpolation was used, 1 being bicubic, and -1 that the tuned grid was
    // kept. at() throws if no calibration has left the note.
    int shadingMethod() const { return note<std::int16_t>(QV_MKN_FMT_S16, 144).at(0); }
    // Offsets count from the start of the record, including its head of 8 bytes: what recordBody()
    // takes first is what setU16(8, ...) edits later.
    void askForBicubic() { tuning.set({0x106, 101, recordBody().at(16).u16(1).at(24).bytes()}); }

    void setShadingSize(int width, int height)
    {
        // Both records have to state the same size, or the calibration leaves the shading as
        // tuned.
        tuning.record(10).setU16(10, 1).setU16(12, width).setU16(14, height);
        tuning.record(11).setU16(8, 1).setU16(10, width).setU16(12, height);
    }
};

/// Radial, 1.9 in the corners for channel 0, and less for each further channel.
double vignette(int channel, double x, double y)
{
    return 1 + (0.9 - 0.1 * channel) * module::radiusSquared(x, y);
}

// Gives the largest relative error of the four planes. nvmChannels[i] is the NVM channel whose
// vignette plane i should follow. Nodes are spread over 0 to 1 in both directions, and a gain is
// stored in steps of 1/4096, so 1.9 is about 7782.
double worstShadingError(const ShadingGrid& grid, const std::array<int, 4>& nvmChannels)
{
    double worst = 0;
    for (int channel = 0; channel < 4; ++channel) {
        for (int node = 0; node < kWidth * kHeight; ++node) {
            const int row = node / kWidth;
            const double gain = vignette(nvmChannels[channel], node % kWidth / (kWidth - 1.0), row / (kHeight - 1.0));
            worst = std::max(worst, std::abs(grid.plane(channel)[node] / (4096 * gain) - 1));
        }
    }
    return worst;
}

TEST(Calibration, ShadingFollowsTheModulesVignette)
{
    Module m;
    // The NVM's grid is 9 x 7 and stored by rows, so column / 8 and row / 6 reach 1.0 at the far
    // edges.
    for (int channel = 0; channel < 4; ++channel) {
        for (int row = 0; row < 7; ++row) {
            for (int column = 0; column < 9; ++column)
                m.nvm.lights[1].shadingGains[channel][row * 9 + column] = vignette(channel, column / 8.0, row / 6.0);
        }
    }
    m.tuning.record(11).setU16(14, 2); // the first table belongs to the second light

    // Two depths of the stored gains have to give the same shading, within half a percent.
    for (const int bits : {8, 12}) {
        m.nvm.lights[1].gainBits = bits;
        EXPECT_LT(worstShadingError(m.withNvm().cmc.shading->grids[0], {0, 1, 2, 3}), 0.005);
        EXPECT_EQ(m.shadingMethod(), 0);
    }

    m.askForBicubic();
    // RGGB and GBRG differ by a swap of their two rows, so planes 0 and 1 take the NVM's channels
    // 2 and 3, and the other way round.
    m.tuning.record(2).setU16(14, 1);  // the sensor is RGGB...
    m.tuning.record(17).setU16(10, 3); // ...and the NVM GBRG
    // Continuing the grid in straight lines costs a parabola up to 0.01 of gain in the corner cells, where it is 1.7.
    EXPECT_LT(worstShadingError(m.withNvm().cmc.shading->grids[0], {2, 3, 0, 1}), 0.006);
    EXPECT_EQ(m.shadingMethod(), 1);

    // Makes the first gain too large for 16 bits. It has to stop at 65535 and not wrap round to a
    // small one.
    m.tuning.record(11).setU16(24, 60000);
    EXPECT_EQ(m.withNvm().cmc.shading->grids[0].gains[0], 65535);
}

TEST(Calibration, ShadingStaysAsTunedWhenAnInputDoesNotFit)
{
    // Each entry spoils one condition of the shading calibration. The last needs two edits, as it
    // asks bicubic interpolation for 8 columns out of the NVM's 9.
    const std::pair<const char*, void (*)(Module&)> cases[] = {
        {"mode 1", [](Module& m) { m.tuning.record(10).setU16(8, 1); }},
        {"no grids", [](Module& m) { m.nvm.gridWidth = 0; }},
        {"depth 17", [](Module& m) { m.nvm.lights[2].gainBits = 17; }},
        {"sizes differ", [](Module& m) { m.tuning.record(11).setU16(10, kWidth - 1); }},
        {"one column", [](Module& m) { m.setShadingSize(1, kHeight); }},
        {"unknown order", [](Module& m) { m.tuning.record(17).setU16(10, 4); }},
        {"no sensor record", [](Module& m) { m.tuning.remove(2); }},
        {"bicubic cannot shrink", [](Module& m) { m.askForBicubic(), m.setShadingSize(8, 7); }},
    };
    for (const auto& [name, spoil] : cases) {
        SCOPED_TRACE(name);
        Module m;
        // A mark in the first gain of the tuned grid: finding it again proves that the grid was
        // not touched.
        m.tuning.record(10).setU16(24, 1234);
        spoil(m);
        // The NVM as a whole must still parse, or the tuned grid would be kept for another reason
        // than the one under test.
        ASSERT_TRUE(parseNvm(m.nvm.image()));
        EXPECT_EQ(m.withNvm().cmc.shading.value().grids[0].gains[0], 1234);
        EXPECT_EQ(m.shadingMethod(), -1);
    }

    Module m;
    m.tuning.record(10).setU16(24, 1234);
    // Lights are counted from 1 here, so 0 lies before the first, and 5 is not there either.
    for (const int missingLight : {0, 5}) {
        m.tuning.record(11).setU16(14, missingLight);
        EXPECT_EQ(m.withNvm().cmc.shading->grids[0].gains[0], 1234);
    }
    m.tuning.record(10).setU16(8, 0);
    EXPECT_EQ(m.withoutNvm().cmc.shading->grids.size(), 1u);
}

/// A locus whose every coordinate is 1.0, at 6500, 3428 and 2000 K, and a module whose red deviates under two lights.
Module moduleWithRedFactors(double at2856, double at4000)
{
    Module m;
    sim::ByteWriter locus = recordBody().u16(3).at(70).u16s({0, 1, 0, 0}).u32(0).u16(3);
    for (const int kelvin : {6500, 3428, 2000}) {
        locus.u16(kelvin);
        // 1024 is 1.0. With a locus of ones, the calibrated coordinates are the module's
        // deviations themselves.
        for (int i = 0; i < 12; ++i)
            locus.u16(1024);
    }
    m.tuning.set({0x104, 100, locus.bytes()});
    // Dimmer, to leave room for more red.
    for (const auto& [light, red] : {std::pair{0, at2856}, {1, at4000}}) {
        for (int channel = 0; channel < 4; ++channel) {
            int& value = m.nvm.lights[light].sensitivities[channel];
            const double factor = channel == module::kRed ? 0.6 * red : 0.6;
            // Only the part above the black level is light, so only that is scaled. Red gets 0.6 *
            // red and the others 0.6, which changes the ratio of red to the rest by exactly red;
            // even 1.6 stays below the original level, at 0.96.
            value = module::kBlackLevel + static_cast<int>(std::lround((value - module::kBlackLevel) * factor));
        }
    }
    return m;
}

void expectLocusRed(const Module& m, const std::array<double, 3>& expected)
{
    const std::vector<LocusPoint> points = m.withNvm().records.whiteBalance.value().locusTables[0].points;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NEAR(points[i].middle.first.red(), expected[i], 0.008) << points[i].cct;
        EXPECT_NEAR(points[i].middle.first.blue(), 1, 0.008) << points[i].cct;
        // The other coordinates of a point have to move by the same factor as the middle one.
        EXPECT_EQ(points[i].inner.second, points[i].middle.first);
    }
}

TEST(Calibration, WhitePointsFollowTheModulesSensitivities)
{
    Module m = moduleWithRedFactors(1.2, 0.9);
    // Lights are recognised by their chromaticity and not by their place in the NVM, so reversing
    // them changes nothing.
    std::ranges::reverse(m.nvm.lights);
    // 3428 K is halfway between 2856 and 4000 K, which gives (1.2 + 0.9) / 2 = 1.05. 2000 K lies
    // beyond the warmest light and takes its 1.2 unchanged.
    expectLocusRed(m, {1, 1.05, 1.2});
    // Note 124 has the locus as tuned and 123 as calibrated. A point is 13 words, so word 27 = 2 *
    // 13 + 1 is the first coordinate at 2000 K.
    EXPECT_EQ(m.note<std::uint16_t>(QV_MKN_FMT_U16, 124).at(27), 1024);
    EXPECT_NEAR(m.note<std::uint16_t>(QV_MKN_FMT_U16, 123).at(27), 1.2 * 1024, 8);

    // With the daylights unmatched, the flash takes the deviation at 4000 K.
    m.nvm.lights[0].x += 0.007;
    m.nvm.lights[1].y += 0.007;
    const FlashChromaticity golden = m.withoutNvm().cmc.flash.value();
    // Dividing by the tuned value leaves the factor that was applied, whatever the flash's own
    // colour is.
    EXPECT_NEAR(m.withNvm().cmc.flash->white.red() / golden.white.red(), 0.9, 0.008);
    EXPECT_NEAR(m.withNvm().cmc.flash->gamut[3].red() / golden.gamut[3].red(), 0.9, 0.008);
    EXPECT_NEAR(m.note<float>(QV_MKN_FMT_F32, 125).at(2), 0.9, 0.008);

    // The 1.6 counts as 1, so halfway is (1.45 + 1) / 2 = 1.225, and 1.45 is then held at 1.35.
    // Clamping before interpolating would give 1.175 in the middle.
    expectLocusRed(moduleWithRedFactors(1.45, 1.6), {1, 1.225, 1.35}); // one is clamped, the other not believed

    m.tuning.record(0x104).setU16(8, 2);
    expectLocusRed(m, {1, 1, 1});
    m.tuning.record(0x104).setU16(8, 3);
    // A channel with nothing above black gives no ratio, and one such light leaves the whole locus
    // as tuned. The 3 has to be back first, or the 2 would explain the result.
    m.nvm.lights[0].sensitivities[module::kBlue] = module::kBlackLevel;
    expectLocusRed(m, {1, 1, 1});
}

// In the order start, infinity, the seven references, end and the direction as 0 or 1.
std::array<int, 11> wordsOf(const CalibrationSet& set)
{
    const FocusCalibration& f = set.focus.value();
    const auto& r = f.references;
    return {f.start, f.infinity, r[0], r[1], r[2], r[3], r[4], r[5], r[6], f.end, f.reversed};
}

TEST(Calibration, FocusComesFromTheSourcesThatExistAndAreAskedFor)
{
    constexpr std::array kDefaults{79, 154, 164, 173, 179, 200, 232, 392, 457, 457, 0};
    // Two positions for each micrometre, and 100 at infinity.
    sim::TuningRecord optics{13, 100,
                             recordBody()
                                 .at(9)
                                 .u8(1)
                                 .at(24)
                                 .u16s({30, 20, 70, 60, 50, 40, 30, 20, 10, 10, 60, 80})
                                 .at(52)
                                 .u16s({120, 220})
                                 .u32(1023)
                                 .at(72)
                                 .bytes()};
    // Names the sources to use: below, 0 gives the defaults, 2 the optics and 8 the NVM. Without
    // this record both are used.
    const auto focusRecord = [](int sources) {
        return sim::TuningRecord{0x103, 100, recordBody().u16(sources).at(40).bytes()};
    };
    Module m;
    m.nvm.focus = {{392, 200, 50, 600}};

    m.tuning.remove(13);
    EXPECT_EQ(wordsOf(m.withoutNvm()), kDefaults);
    // Without optics the NVM's second word less 80 becomes references[3], here 200 - 80 = 120. The
    // other references and infinity keep their default distances from it, so 154 becomes 74. Start
    // and end are the NVM's 50 and 600.
    EXPECT_EQ(wordsOf(m.withNvm()), (std::array{50, 74, 84, 93, 99, 120, 152, 312, 377, 600, 0}));
    // An optics record of zeros counts as none.
    m.tuning.set({13, 100, recordBody().at(72).bytes()});
    EXPECT_EQ(wordsOf(m.withoutNvm()), kDefaults);

    m.tuning.set(optics);
    // The first reference is 10 micrometres out, at 100 + 2 * 10 = 120, and the last 70, at 240.
    // Byte 9 then moves start, infinity and references together: 2 lowers them by 30 and 0 raises
    // them by 20, while the end stays at 260.
    EXPECT_EQ(wordsOf(m.withoutNvm()), (std::array{80, 100, 120, 140, 160, 180, 200, 220, 240, 260, 0}));
    m.tuning.record(13).setU8(9, 2);
    EXPECT_EQ(wordsOf(m.withoutNvm()), (std::array{50, 70, 90, 110, 130, 150, 170, 190, 210, 260, 0}));
    m.tuning.record(13).setU8(9, 0);
    EXPECT_EQ(wordsOf(m.withoutNvm()), (std::array{100, 120, 140, 160, 180, 200, 220, 240, 260, 260, 0}));

    // Of two orientations the second gives the anchors, and the first the ends.
    m.tuning.set(optics);
    // The anchors 210 and 260 are references 0 and 5, which the optics put 50 micrometres apart.
    // That makes one position for each micrometre instead of two, and infinity 210 - 10 = 200.
    m.nvm.focus = {{392, 200, 50, 600}, {260, 210, 0, 900}};
    EXPECT_EQ(wordsOf(m.withNvm()), (std::array{50, 200, 210, 220, 230, 240, 250, 260, 270, 600, 0}));
    // The anchors 15 and 65 would put infinity at 15 - 10. Lifting it to 20 moves the references
    // by the same 15, to 30 up to 90, and the ends 2 and 65 give way to 0 and 100.
    m.nvm.focus = {{65, 15, 2, 65}}; // infinity, at 5, is lifted to the margin
    EXPECT_EQ(wordsOf(m.withNvm()), (std::array{0, 20, 30, 40, 50, 60, 70, 80, 90, 100, 0}));

    m.tuning.set(focusRecord(0));
    EXPECT_EQ(wordsOf(m.withNvm()), kDefaults);
    m.tuning.set(focusRecord(2));
    EXPECT_EQ(m.withNvm().focus->infinity, 100);
    m.tuning.set(focusRecord(8));
    // Uses the NVM with the default distances although optics are present. Nothing lifts the
    // result, which may be negative.
    EXPECT_EQ(m.withNvm().focus->references[3], 15 - 80);

    // An NVM without a tuning gives no focus at all.
    EXPECT_FALSE(calibrate({}, m.nvm.image()).focus);
}

TEST(Calibration, FocusRisesTowardMacroWhicheverWayTheActuatorCounts)
{
    for (const bool inverted : {false, true}) {
        Module m;
        m.tuning.set(sim::opticsRecord(inverted));
        m.nvm = sim::sampleNvm(inverted);
        for (const FocusCalibration& focus : {m.withoutNvm().focus.value(), m.withNvm().focus.value()}) {
            EXPECT_EQ(focus.reversed, inverted);
            EXPECT_LT(focus.start, focus.infinity);
            EXPECT_NEAR(focus.infinity, module::kInfinityPosition, 2);
            // References run from far to near and the distances from near to far, hence 6 - i.
            for (std::size_t i = 0; i < focus.references.size(); ++i)
                EXPECT_NEAR(focus.references[i], module::focusPosition(module::kCalibrationDistancesMm[6 - i]), 2);
            EXPECT_GT(focus.end, focus.references.back());
        }
    }
}

} // namespace
} // namespace qv::tuning

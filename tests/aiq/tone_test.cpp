/*
 * Checks the tone and gain curves the library makes from a luma histogram, the exposure and tuned
 * tables. Most tests use ToneRig, which sends grey ramps through the public interface, and compare
 * the curve with an sRGB curve whose input was shifted and scaled as expected. The last two call
 * the curve builders and the level computation directly and expect exact numbers. Curves approach
 * their target over several frames, so the frame count given to show decides whether a settled or
 * a transitional curve is seen.
 */
#include "aiq/context.h"
#include "aiq/gbce/curve_stretch.h"
#include "aiq/gbce/tone_levels.h"
#include "sim/tuning/picture_records.h"
#include "tests/aiq/ae_rig.h"

#include <gtest/gtest.h>

namespace qv::test {
namespace {

RigSetup withTone(const sim::ToneSetup& tone)
{
    RigSetup setup{.maxGridWidth = 20, .maxGridHeight = 20};
    setup.tuning.set(sim::toneRecord(tone));
    return setup;
}

/// Frames of 400 grey cells that rise evenly between two levels.
class ToneRig : public Rig {
public:
    // 0.375 of 256 levels is 96, below the white of 114 that the flat scene is stretched to, so
    // this setting does not get in the way there.
    explicit ToneRig(const sim::ToneSetup& tone = {.minWhite = 0.375}) : Rig(sim::Scene(), withTone(tone)) {}

    // Repeats one picture under rising time stamps. The reference is to the output of the last
    // run, so frames must be at least 1, and callers should take what they need before they run
    // the rig again.
    const qv_aiq_gbce_output& show(int darkest, int brightest, int exposureUs, int frames = 20)
    {
        std::array<qv_aiq_color_cell, 400> cells{};
        for (int i = 0; i < 400; ++i) {
            // Dividing by 399 lets the first and last cell meet both levels exactly. Between 70
            // and 80 only that last cell reaches 80, and 39 cells are at 79.
            const auto level = static_cast<std::uint8_t>(darkest + (brightest - darkest) * i / 399);
            cells[i] = {level, level, level, level, 0};
        }
        const qv_aiq_color_grid grid{cells.data(), 20, 20};
        qv_aiq_exposure exposure{exposureUs, 1, 1, -1, exposureUs};
        const qv_aiq_ae_output ae{.exposure = &exposure};
        const qv_aiq_gbce_output* result = nullptr;
        for (int i = 0; i < frames; ++i) {
            const qv_aiq_frame_statistics frame{timeUs_ += 33'333, &ae, nullptr, &grid};
            EXPECT_EQ(qv_aiq_statistics_set(handle(), &frame), QV_OK);
            result = runGbce();
        }
        return *result;
    }

private:
    std::uint64_t timeUs_ = 1'000'000;
};

constexpr int kIndoorsUs = 20'000;
constexpr int kSunUs = 100;
constexpr int kNightUs = 30'000'000;

/// The output at a level of the histograms.
int toneAt(const qv_aiq_gbce_output& curves, int level)
{
    // Scales the level to the length of the curve: in a curve of 1024 entries, level 40 is index
    // 160.
    return curves.tone_curve[level * curves.tone_curve_length / 256];
}

double srgb(double share)
{
    return 255 * sim::srgbEncode(static_cast<float>(share));
}

TEST(Tone, AFlatSceneIsStretchedUnlessItIsDarkOrMeantToBe)
{
    struct Case {
        const char* name;
        int selector;
        float ev;
        int exposureUs;
        double white;
    };
    // The brightest cells are at 80, and the headroom is 35.
    for (const Case& c : {Case{"stretched", QV_AIQ_GBCE_STRETCH, 0, kIndoorsUs, 114},
                          Case{"fixed", QV_AIQ_GBCE_FIXED, 0, kIndoorsUs, 256},
                          Case{"one stop down", QV_AIQ_GBCE_STRETCH, -1, kIndoorsUs, 228},
                          Case{"one stop up", QV_AIQ_GBCE_STRETCH, 1, kIndoorsUs, 114},
                          Case{"night", QV_AIQ_GBCE_STRETCH, 0, kNightUs, 256}}) {
        SCOPED_TRACE(c.name);
        ToneRig rig;
        rig.gbceSettings = {c.selector, QV_AIQ_FRAME_PREVIEW, c.ev};
        const qv_aiq_gbce_output& curves = rig.show(70, 80, c.exposureUs);
        // A white of 114 fits 79 + 35, as a single cell at 80 carries little weight. Stretching
        // turns level 40 into srgb(40 / 114), about 160, instead of about 110 for a white of 256.
        // One stop down doubles white to 228, while one stop up leaves it alone.
        for (const int level : {10, 40, 80})
            EXPECT_NEAR(toneAt(curves, level), srgb(level / c.white), 2);
        EXPECT_TRUE(std::is_sorted(curves.tone_curve, curves.tone_curve + curves.tone_curve_length));
        EXPECT_EQ(curves.tone_curve[curves.tone_curve_length - 1], 255);
        // The gain curve tells the same story: 58 is a gain of 1.
        EXPECT_NEAR(curves.gain_curve[40] / 58.0 * 40, toneAt(curves, 40), 4);
    }
}

TEST(Tone, HazeIsTakenOutOfTheShadowsGradually)
{
    ToneRig rig;
    rig.gbceSettings.selector = QV_AIQ_GBCE_STRETCH;
    // This bright scene leaves the black point at 0, so the next call starts from an unshifted
    // curve.
    EXPECT_NEAR(toneAt(rig.show(240, 250, kIndoorsUs), 20), srgb(20 / 256.0), 1);

    // After eight frames the black point is still on its way, so the value must keep more than 4
    // away from both the starting and the settled curve. It is stored as a number because the next
    // show runs the library again.
    const int soon = toneAt(rig.show(12, 255, kIndoorsUs, 8), 20);
    const qv_aiq_gbce_output& settled = rig.show(12, 255, kIndoorsUs);
    // With black at 8, level 20 maps to (20 - 8) / (256 - 8) = 12 / 248.
    EXPECT_NEAR(toneAt(settled, 20), srgb(12 / 248.0), 2); // the black point is at its limit of 8
    EXPECT_GT(soon, toneAt(settled, 20) + 4);
    EXPECT_LT(soon, srgb(20 / 256.0) - 4);
    EXPECT_GT(toneAt(settled, 4), 0) << "what lies below the black point is compressed, not clipped";
}

TEST(Tone, ContrastLightensTheShadowsAndLowLightDarkensThem)
{
    const auto change = [](int entryCount, int exposureUs) {
        ToneRig rig({.entryCount = entryCount});
        const int adaptive = toneAt(rig.show(0, 255, exposureUs), 30);
        // The second run gets no new statistics, so both selectors judge the same scene and the
        // difference comes from the adaptive choice of curve alone.
        rig.gbceSettings.selector = QV_AIQ_GBCE_STRETCH;
        return adaptive - toneAt(*rig.runGbce(), 30);
    };
    EXPECT_GT(change(3, kSunUs), 3);
    EXPECT_LT(change(3, kNightUs), -10);
    // With only two entries the adaptive selector gives the same curve as plain stretching, even
    // in the sun.
    EXPECT_EQ(change(2, kSunUs), 0);
}

TEST(Tone, OddTuningsGiveWhatTheyHold)
{
    // A record without entries, and a tuning without the record, give no output at all instead of
    // a default curve.
    EXPECT_EQ(ToneRig({.entryCount = 0}).runGbce(), nullptr);
    RigSetup without = withTone({});
    without.tuning.remove(0x102);
    EXPECT_EQ(Rig(sim::Scene(), without).runGbce(), nullptr);

    // The rig is a temporary that lives until the end of this statement, just long enough to read
    // the length from its output. An empty gain table does not suppress the result; it only gives
    // a length of 0.
    EXPECT_EQ(ToneRig({.gainLength = 0}).show(70, 80, kIndoorsUs, 1).gain_curve_length, 0U);

    ToneRig rig({.toneLength = 15, .gainLength = 300});
    const qv_aiq_gbce_output& curves = rig.show(70, 80, kIndoorsUs);
    // Index 7 of 15 is the middle, 7 / 14 = 0.5, so it holds the plain sRGB value.
    EXPECT_EQ(curves.tone_curve[7], std::lround(srgb(0.5))) << "too short to stretch";
    ASSERT_EQ(curves.gain_curve_length, 300U);
    // 58 / 0.8 = 72.5, which is a gain of 1.25 where 58 stands for 1.
    EXPECT_NEAR(curves.gain_curve[299], 58 / 0.8, 1);
}

TEST(Tone, TheFixedCurvesAreTheFirstTablesAsTheyStand)
{
    // However contrasty the scene, nothing is stretched or blended; only the darkest input is pinned to black.
    ToneRig rig;
    rig.gbceSettings.selector = QV_AIQ_GBCE_FIXED;
    const qv_aiq_gbce_output& curves = rig.show(0, 255, kSunUs);
    const tuning::ToneRecord::Entry& first = rig.handle()->calibration.records.tone->entries.front();
    // Copied because the first entry has to be changed for the comparison; the calibration keeps
    // its own value.
    std::vector<std::uint16_t> tone = first.toneCurve;
    tone.front() = 0;
    EXPECT_EQ(std::vector(curves.tone_curve, curves.tone_curve + curves.tone_curve_length), tone);
    EXPECT_EQ(std::vector(curves.gain_curve, curves.gain_curve + curves.gain_curve_length), first.gainCurve);
}

TEST(Tone, ACurveIsBlendedSqueezedAndGivenRampsAtItsEnds)
{
    // Tables of 64 entries, a blend weight of 300/1024, and the range 5..40 of a curve as long as the tables.
    constexpr int kLength = 64;
    std::vector<std::uint16_t> convex(kLength), steep(kLength), rising(kLength), falling(kLength);
    for (int i = 0; i < kLength; ++i) {
        // The divisor 63 * 126 brings the last entry to exactly 255. The steep table is already
        // there at i = 51.
        convex[i] = static_cast<std::uint16_t>(i * (i + 63) * 255 / (63 * 126));
        steep[i] = static_cast<std::uint16_t>(std::min(255, 5 * i));
        rising[i] = static_cast<std::uint16_t>(100 + i);
        falling[i] = static_cast<std::uint16_t>(200 - i);
    }
    const aiq::gbce::ActiveRange range{5, 40};
    std::vector<std::uint16_t> curve(kLength);
    aiq::gbce::buildToneCurve({convex, steep, 300}, range, curve);
    // The blended table is squeezed into entries 5 to 40. Below them the curve climbs from 0 to 5
    // and above them from 248 to 255, so levels outside the range keep some slope instead of being
    // clipped.
    EXPECT_EQ(curve, (std::vector<std::uint16_t>{0,   1,   2,   3,   4,   5,   5,   11,  17,  22,  28,  35,  41,
                                                 47,  54,  61,  68,  76,  83,  90,  97,  106, 113, 121, 130, 138,
                                                 147, 155, 164, 173, 183, 192, 201, 210, 217, 224, 232, 239, 247,
                                                 247, 248, 248, 248, 249, 249, 249, 250, 250, 250, 251, 251, 251,
                                                 251, 252, 252, 252, 253, 253, 253, 254, 254, 254, 255, 255}));
    aiq::gbce::buildGainCurve({rising, falling, 300}, range, curve);
    // Gains grow by 64 / 35, as a range of 35 now stands for the whole table of 64. The first
    // entry is (100 * 724 + 200 * 300) / 1024 = 129, times 64 / 35 = 236. The last one blends to
    // 155 and gives 283. Outside the range the end values are held.
    EXPECT_EQ(curve, (std::vector<std::uint16_t>{236, 236, 236, 236, 236, 236, 238, 239, 241, 241, 243, 245, 247,
                                                 249, 249, 250, 252, 252, 254, 256, 258, 260, 260, 261, 263, 265,
                                                 265, 267, 269, 271, 271, 272, 274, 276, 278, 278, 280, 282, 283,
                                                 283, 283, 283, 283, 283, 283, 283, 283, 283, 283, 283, 283, 283,
                                                 283, 283, 283, 283, 283, 283, 283, 283, 283, 283, 283, 283}));
}

TEST(Tone, TheLevelsFollowTheRampsOfTheDefaultTuning)
{
    const tuning::TuningRecords untuned;
    const aiq::gbce::ToneTuning tuning(untuned);
    const aiq::gbce::Percentiles& at = tuning.percentiles;
    // A histogram answers only for fractions that were in the list when summarise ran, so all
    // seven are registered first.
    aiq::PercentileList list;
    for (const float fraction : {at.darkest, at.shadows, at.median, at.lights, at.white, at.specular, at.peak})
        list.add(fraction);

    struct Case {
        std::vector<std::pair<int, std::uint32_t>> histogram; // level, count
        int brightness;
        float ev;
        aiq::gbce::Levels expected;
    };
    // Each histogram holds 1000 counts, so a count of 5 is half a percent of the picture.
    const std::vector<std::pair<int, std::uint32_t>> hazy{{10, 100}, {20, 300}, {40, 500}, {60, 95}, {70, 5}};
    const std::vector<std::pair<int, std::uint32_t>> wide{{2, 20},    {30, 100}, {60, 400},
                                                          {120, 400}, {200, 70}, {250, 10}};
    // The strength is in units of 1/1024: -768 at brightness 60 is -0.75, and at 5 it has reached
    // -1. Dim light also moves the hazy white from 98 to 169, towards the unstretched 256. An EV
    // of -1 doubles white to 196, but -11 is out of range and leaves it at 98.
    for (const Case& c :
         {Case{hazy, 3000, 0, {7, 98, 412}}, Case{hazy, 60, 0, {7, 169, -768}}, Case{hazy, 3000, -1, {7, 196, 412}},
          Case{hazy, 3000, -11, {7, 98, 412}}, Case{wide, 3000, 0, {0, 256, 0}}, Case{wide, 150, 0, {0, 256, -272}},
          Case{wide, 5, 0, {0, 256, -1024}}}) {
        SCOPED_TRACE(testing::Message() << c.histogram.size() << " levels at brightness " << c.brightness << ", EV "
                                        << c.ev);
        aiq::Histogram luma;
        for (const auto& [level, count] : c.histogram)
            luma.bins[static_cast<std::size_t>(level)] = count;
        luma.summarise(list);
        const aiq::gbce::Levels levels = levelsFor({luma, at}, c.brightness, c.ev, tuning);
        EXPECT_EQ(levels.black, c.expected.black);
        EXPECT_EQ(levels.white, c.expected.white);
        EXPECT_EQ(levels.strengthQ10, c.expected.strengthQ10);
    }
}

} // namespace
} // namespace qv::test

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
    explicit ToneRig(const sim::ToneSetup& tone = {.minWhite = 0.375}) : Rig(sim::Scene(), withTone(tone)) {}

    const qv_aiq_gbce_output& show(int darkest, int brightest, int exposureUs, int frames = 20)
    {
        std::array<qv_aiq_color_cell, 400> cells{};
        for (int i = 0; i < 400; ++i) {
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
    EXPECT_NEAR(toneAt(rig.show(240, 250, kIndoorsUs), 20), srgb(20 / 256.0), 1);

    const int soon = toneAt(rig.show(12, 255, kIndoorsUs, 8), 20);
    const qv_aiq_gbce_output& settled = rig.show(12, 255, kIndoorsUs);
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
        rig.gbceSettings.selector = QV_AIQ_GBCE_STRETCH;
        return adaptive - toneAt(*rig.runGbce(), 30);
    };
    EXPECT_GT(change(3, kSunUs), 3);
    EXPECT_LT(change(3, kNightUs), -10);
    EXPECT_EQ(change(2, kSunUs), 0);
}

TEST(Tone, OddTuningsGiveWhatTheyHold)
{
    EXPECT_EQ(ToneRig({.entryCount = 0}).runGbce(), nullptr);
    RigSetup without = withTone({});
    without.tuning.remove(0x102);
    EXPECT_EQ(Rig(sim::Scene(), without).runGbce(), nullptr);

    EXPECT_EQ(ToneRig({.gainLength = 0}).show(70, 80, kIndoorsUs, 1).gain_curve_length, 0U);

    ToneRig rig({.toneLength = 15, .gainLength = 300});
    const qv_aiq_gbce_output& curves = rig.show(70, 80, kIndoorsUs);
    EXPECT_EQ(curves.tone_curve[7], std::lround(srgb(0.5))) << "too short to stretch";
    ASSERT_EQ(curves.gain_curve_length, 300U);
    EXPECT_NEAR(curves.gain_curve[299], 58 / 0.8, 1);
}

} // namespace
} // namespace qv::test

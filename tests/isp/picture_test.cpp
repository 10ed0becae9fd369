// The computed blocks, judged by the picture that the simulated ISP makes with them.
#include "sim/camera/camera.h"
#include "sim/isp/isp.h"
#include "sim/tuning/sample_tuning.h"
#include "tests/isp/rig.h"

#include <cmath>
#include <cstring>
#include <numbers>

namespace qv::test {
namespace {

constexpr int kWidth = 96;
constexpr int kHeight = 72;
constexpr double kTungsten = 2856;

// Patches of the chart.
constexpr int kSkin = 1;
constexpr int kSky = 2;
constexpr int kFoliage = 3;
constexpr int kRed = 14;
constexpr int kWhite = 18;
constexpr int kLightGrey = 19;
constexpr int kGrey = 21;
constexpr int kDarkGrey = 22;

/// Packs the blocks as the driver takes them.
sim::Isp programmed(const qv_isp_2_2_param_table& table)
{
    // Bytes that no put() call covers stay zero, so a block left out also has no mark behind it.
    sim::ByteVector record(sim::Isp::kParameterRecordBytes);
    // The length comes from the type that the pointer points to, so each table field must have its
    // exact block type, and it must not be null. The byte directly behind a block is set to 1 as
    // its mark. The three curves start 0x20C, or 524, bytes apart, so a curve and its mark must
    // fit in that space.
    const auto put = [&](std::size_t offset, const auto* block) {
        std::memcpy(&record[offset], block, sizeof *block);
        record[offset + sizeof *block] = 1;
    };
    put(0x008, table.wb_gain_block);
    put(0x099, table.hue_sector_shift);
    put(0x09C, table.strength_block);
    put(0x0C0, table.black_level_block);
    put(0x2AC, table.ccm_block);
    put(0x2D8, table.ycbcr_matrix_block);
    put(0x302, table.hue_sector_block);
    put(0x141C, table.gamma_curve[0]);
    put(0x1628, table.gamma_curve[1]);
    put(0x1834, table.gamma_curve[2]);

    // Shading does not go into the record but has an upload of its own: six 32-bit words, then the
    // planes without gaps. A grid of 17 by 13 would take 2 * 17 * 13 = 442 bytes a plane.
    const qv_isp_2_2_lens_shading& block = *table.lens_shading_block;
    sim::ByteWriter shading;
    shading.u32s({block.enabled, block.frame_width, block.frame_height, block.grid_width, block.grid_height,
                  block.fraction_bits});
    for (const std::uint16_t* plane : block.tables)
        shading.append({reinterpret_cast<const std::uint8_t*>(plane), 2 * block.grid_width * block.grid_height});

    sim::Isp isp;
    // EXPECT is used because ASSERT cannot return from a function with a result. After a refused
    // upload the Isp is still returned, and the checks on its picture run as well.
    EXPECT_TRUE(isp.uploadParameters(record));
    EXPECT_TRUE(isp.uploadShading(shading.bytes()));
    return isp;
}

/// The camera under tungsten light, exposed so that white fills the range, with the results of a perfect 3A.
class IspPicture : public testing::Test {
protected:
    IspPicture()
    {
        camera.light.kelvin = kTungsten;
        // Solves signal = kSignalPerLuxUs * lux * exposure for a signal of 1. With twice the
        // exposure the light would be half as strong, so white reaches the top of the range
        // without clipping.
        camera.light.lux = 1 / (sim::module::kSignalPerLuxUs * camera.sensor.written().totalExposure());
        camera.lens.position = static_cast<int>(sim::module::focusPosition(1000));
        camera.noise.sensor = 0;
        camera.step();

        // White point, matrix, black level and shading come from the same simulated module that
        // takes the picture. Whatever error remains in the result therefore comes from computing
        // or applying the blocks, not from the 3A input.
        const sim::WhitePoint white = sim::whitePoint(kTungsten);
        rig.white.preferred_r_per_g = static_cast<float>(white.redPerGreen);
        rig.white.preferred_b_per_g = static_cast<float>(white.bluePerGreen);
        rig.matrix = sim::sensorToSrgb(kTungsten);
        rig.blackLevels.fill(sim::module::kBlackLevel * 256);
        // Dividing by 16 and 12 puts the first of the 17 by 13 nodes at 0 and the last at 1, so
        // the grid reaches all edges. A gain of 1.5 is stored as 6144.
        rig.setShading(17, 13, [](int channel, int x, int y) {
            return 4096 * sim::module::shadingGain(channel, kTungsten, x / 16.0, y / 12.0);
        });
    }

    // The sides of an area are fractions of the picture, and the middle is cut down to a whole
    // pixel. Sides at 0.25 and 0.35 give 0.3 * 96 = 28.8, hence column 28.
    static std::pair<int, int> centreOf(int patch)
    {
        const sim::Area area = sim::Scene::chartPatch(patch);
        return {static_cast<int>((area.left + area.right) / 2 * kWidth),
                static_cast<int>((area.top + area.bottom) / 2 * kHeight)};
    }

    // cb and cr are stored with 128 already taken off, so a grey has a chroma of 0 and opposite
    // signs mean opposite colours. The hue runs from -180 to 180 degrees; cb 0 with cr 50 is 90.
    struct Colour {
        int luma, cb, cr;

        double chroma() const { return std::hypot(cb, cr); }
        double hueDegrees() const { return std::atan2(cr, cb) * 180 / std::numbers::pi; }
    };

    // Runs the ISP computation anew on each call, so that a change in rig.input takes effect, and
    // develops the given raw picture with it. Each patch is judged by the single pixel at its
    // centre.
    std::vector<Colour> patches(const sim::Bayer& bayer)
    {
        const sim::Nv12 image = programmed(rig.run()).develop(bayer);
        std::vector<Colour> colours;
        for (int patch = 0; patch < std::ssize(sim::surface::kChart); ++patch) {
            const auto [x, y] = centreOf(patch);
            colours.push_back({image.luma(x, y), image.cb(x, y) - 128, image.cr(x, y) - 128});
        }
        return colours;
    }

    sim::Camera camera{sim::Scene::chart()};
    IspRig rig{sim::sampleTuning().records};
};

TEST_F(IspPicture, ATintedVignettedChartComesOutTrue)
{
    const sim::Bayer bayer = camera.picture(kWidth, kHeight);
    const sim::Isp isp = programmed(rig.run());
    const std::vector<sim::Rgb> linear = isp.developLinear(bayer);
    const sim::Picture picture = toPicture(isp.develop(bayer));
    for (int patch = 0; patch < std::ssize(sim::surface::kChart); ++patch) {
        SCOPED_TRACE(patch);
        const auto [x, y] = centreOf(patch);
        // The linear picture is one row after another: column 28 of row 10 is element 10 * 96 + 28
        // = 988.
        const sim::Rgb seen = linear[y * kWidth + x];
        const sim::Rgb truth = sim::surface::kChart[patch];
        EXPECT_NEAR(seen.r, truth.r, 2.0 / 255);
        EXPECT_NEAR(seen.g, truth.g, 2.0 / 255);
        EXPECT_NEAR(seen.b, truth.b, 2.0 / 255);
        // The checks above are in linear light; this one covers the path through the gamma curves
        // and YCbCr, on the 0 to 255 scale.
        EXPECT_NEAR(picture.at(x, y, 1), 255 * sim::srgbEncode(truth.g), 2.5);
    }

    // An even grey field under the same light, developed by the Isp already programmed. Any
    // unevenness left is a shading error and any colour is a white balance error.
    camera.setScene(sim::Scene(sim::Surface{.colour = {0.6f, 0.6f, 0.6f}}));
    const std::vector<sim::Rgb> field = isp.developLinear(camera.picture(kWidth, kHeight));
    sim::Rgb sum;
    float worst = 0;
    for (const sim::Rgb& pixel : field) {
        sum = sum + pixel;
        // The largest deviation over all pixels counts, corners included: green must stay within
        // 0.588 and 0.612. The tint is judged by ratios of sums, which need no division by the
        // number of pixels.
        worst = std::max(worst, std::abs(pixel.g / 0.6f - 1));
    }
    EXPECT_LT(worst, 0.02);
    EXPECT_NEAR(sum.r / sum.g, 1, 0.01);
    EXPECT_NEAR(sum.b / sum.g, 1, 0.01);

    // The statistics are gathered behind the same correction.
    camera.correction = isp.rawCorrection();
    // Looks at a corner, where falloff left uncorrected would lower the mean. The correction has
    // to be set before the statistics are taken; 0.6 * 256 is 153.6.
    EXPECT_NEAR(camera.statistics().mean(sim::module::kGreenRed, {0, 0, 0.05, 0.05}), 0.6 * 256, 2);
}

TEST_F(IspPicture, EffectsAndAdjustmentsDoWhatTheirNamesSay)
{
    const sim::Bayer bayer = camera.picture(kWidth, kHeight);
    const std::vector<Colour> plain = patches(bayer);
    // Takes the setting by reference, so that patches() computes with it, and puts it back to 0
    // afterwards. Zero is the value rig.input starts with; without the reset, the effects of
    // successive calls would add up.
    const auto with = [&](auto& setting, int value) {
        setting = static_cast<std::remove_reference_t<decltype(setting)>>(value);
        const std::vector<Colour> colours = patches(bayer);
        setting = 0;
        return colours;
    };
    qv_isp_2_2_frame_input& input = rig.input;

    const auto sky = with(input.effects, QV_ISP_EFFECT_SKY_BLUE);
    const auto grass = with(input.effects, QV_ISP_EFFECT_GRASS_GREEN);
    EXPECT_GT(sky[kSky].chroma(), 1.2 * plain[kSky].chroma());
    EXPECT_GT(grass[kFoliage].chroma(), 1.2 * plain[kFoliage].chroma());
    // Exact equality is meant: the effect for one hue must leave the pixels of another hue
    // unchanged to the last bit.
    EXPECT_EQ(sky[kSkin].chroma(), plain[kSkin].chroma());
    EXPECT_EQ(grass[kSky].chroma(), plain[kSky].chroma());

    // Holds the chroma of the previous strength. If LOW brings it to 36, MEDIUM must come out
    // below 34, so the three strengths must differ visibly and in the right order.
    double skinChroma = plain[kSkin].chroma();
    for (const int effect :
         {QV_ISP_EFFECT_SKIN_WHITEN_LOW, QV_ISP_EFFECT_SKIN_WHITEN_MEDIUM, QV_ISP_EFFECT_SKIN_WHITEN_HIGH}) {
        const double paler = with(input.effects, effect)[kSkin].chroma();
        EXPECT_LT(paler, skinChroma - 2) << effect;
        skinChroma = paler;
    }

    for (const Colour& colour : with(input.effects, QV_ISP_EFFECT_MONO))
        EXPECT_EQ(colour.chroma(), 0);
    for (const Colour& colour : with(input.effects, QV_ISP_EFFECT_SEPIA))
        EXPECT_TRUE(colour.cb < 0 && colour.cr > 0) << "brown";
    const auto twoLevels = with(input.effects, QV_ISP_EFFECT_BLACK_AND_WHITE);
    // The two greys lie on either side of the threshold. Comparing them as one list shows both
    // values when the check fails.
    EXPECT_EQ((Ints{twoLevels[kLightGrey].luma, twoLevels[kGrey].luma}), (Ints{255, 0}));
    const auto negative = with(input.effects, QV_ISP_EFFECT_NEGATIVE);
    for (const int patch : {kWhite, kRed, kSky}) {
        // Luma is mirrored within 0 to 255 and colour about its zero: luma 200 with cr 30 becomes
        // 55 with -30. The tolerance of 1 is for rounding.
        EXPECT_NEAR(negative[patch].luma, 255 - plain[patch].luma, 1);
        EXPECT_NEAR(negative[patch].cr, -plain[patch].cr, 1);
    }
    EXPECT_NEAR(with(input.effects, QV_ISP_EFFECT_VIVID)[kRed].chroma(), 1.5 * plain[kRed].chroma(), 2);

    EXPECT_GT(with(input.brightness, 50)[kGrey].luma, plain[kGrey].luma + 20);
    EXPECT_LT(with(input.brightness, -50)[kGrey].luma, plain[kGrey].luma - 20);
    const auto range = [](const std::vector<Colour>& colours) {
        return colours[kLightGrey].luma - colours[kDarkGrey].luma;
    };
    EXPECT_GT(range(with(input.contrast, 50)), range(plain) + 20);
    EXPECT_LT(range(with(input.contrast, -50)), range(plain) - 20);
    // The scale differs by sign: -64 halves the chroma, while 32 already doubles it.
    EXPECT_NEAR(with(input.saturation, -64)[kRed].chroma(), plain[kRed].chroma() / 2, 1);
    EXPECT_NEAR(with(input.saturation, 32)[kSkin].chroma(), plain[kSkin].chroma() * 2, 2);
    // 32 steps are 45 degrees, about 1.4 degrees each. The angles are subtracted directly, so the
    // patch must not cross the jump at 180 degrees.
    EXPECT_NEAR(with(input.hue, -32)[kRed].hueDegrees(), plain[kRed].hueDegrees() - 45, 1);
}

} // namespace
} // namespace qv::test

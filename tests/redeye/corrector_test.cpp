#include "sim/support/random.h"
#include "tests/redeye/support.h"

#include <gtest/gtest.h>

#include <climits>
#include <iostream>
#include <span>
#include <string>

using namespace qv::test;
using sim::DrawnEye;
using sim::Still;

namespace {

constexpr int kWidth = 128;
constexpr int kHeight = 96;
constexpr Still::Layout kLayouts[] = {Still::Rgbx, Still::I420};

Still photograph(const std::optional<DrawnEye>& eye, Still::Layout layout, float noise = 0, int seed = 1)
{
    sim::Picture picture = sim::skinPicture(kWidth, kHeight);
    if (eye)
        drawEye(picture, *eye);
    addNoise(picture, noise, seed);
    return {picture, layout};
}

void expectWellFormed(const qv_redeye_patch& patch, const Still& still)
{
    const qv_frame_descr& frame = patch.frame;
    const bool packedRgb = still.layout == Still::Rgbx;
    EXPECT_EQ((patch.x | patch.y | frame.width | frame.height) & 1, 0);
    EXPECT_TRUE(patch.x >= 0 && patch.x + frame.width <= still.width);
    EXPECT_TRUE(patch.y >= 0 && patch.y + frame.height <= still.height);
    EXPECT_EQ(frame.layout, still.layout);
    EXPECT_EQ(frame.stride, frame.width * (packedRgb ? 4 : 1));
    EXPECT_EQ(frame.size, frame.width * frame.height * (packedRgb ? 8u : 3u) / 2);
}

void expectCorrects(const DrawnEye& eye, Still::Layout layout, float noise)
{
    Still still = photograph(eye, layout, noise);
    const Still before = still;
    const Patch patch = correct(frameOf(still), {64, 48});
    ASSERT_TRUE(patch);
    EXPECT_TRUE(still.bytes == before.bytes);
    expectWellFormed(*patch, still);
    EXPECT_LE(std::max(patch->frame.width, patch->frame.height), 2 * eye.irisRadius() + 8);

    const Still after = withPatch(still, *patch);
    EXPECT_GT(pupilRedness(before, eye.x, eye.y, eye.pupilRadius), 110);
    EXPECT_LT(pupilRedness(after, eye.x, eye.y, eye.pupilRadius), 20);
    EXPECT_LT(after.luma(66, 50), 60);
    if (eye.pupilRadius >= 10) {
        EXPECT_GE(after.luma(std::lround(eye.glintX()), std::lround(eye.glintY())), 180);
    }
    for (std::size_t fourth = 3; layout == Still::Rgbx && fourth < after.bytes.size(); fourth += 4)
        ASSERT_EQ(after.bytes[fourth], before.bytes[fourth]);
}

TEST(RedEye, DarkensRedPupilsAndKeepsTheGlint)
{
    for (const Still::Layout layout : kLayouts) {
        for (const DrawnEye::Colour iris : {DrawnEye::kBlueIris, DrawnEye::kBrownIris}) {
            for (const float radius : {5.0f, 10.0f}) {
                for (const float noise : {0.0f, 1.0f, 2.0f}) {
                    SCOPED_TRACE(testing::Message() << "layout " << layout << ", iris red " << int{iris[0]}
                                                    << ", radius " << radius << ", noise " << noise);
                    expectCorrects({.x = 64.3f, .y = 47.8f, .pupilRadius = radius, .iris = iris}, layout, noise);
                }
            }
        }
    }
}

// 4:2:0 shares each block's chroma, so the retouch reads and writes a block many times over; if each write lost half
// a level of Cb and Cr, the pupil and its rim would turn teal (red and blue 5 to 8 levels below packed RGB's).
TEST(RedEye, APupilInFourTwoZeroComesOutAsGreyAsInPackedRgb)
{
    for (const DrawnEye::Colour iris : {DrawnEye::kBlueIris, DrawnEye::kBrownIris}) {
        const DrawnEye eye = {.x = 64.3f, .y = 47.8f, .pupilRadius = 8, .iris = iris};
        std::array<std::array<double, 3>, 2> means{};
        for (const int index : {0, 1}) {
            Still still = photograph(eye, kLayouts[index]);
            const Patch patch = correct(frameOf(still), {64, 48});
            ASSERT_TRUE(patch);
            const Still after = withPatch(still, *patch);
            for (int channel = 0; channel < 3; ++channel)
                means[index][channel] = meanOverDisc(eye.x, eye.y, eye.pupilRadius + 2,
                                                     [&](int x, int y) { return after.rgb(x, y)[channel]; });
        }
        for (int channel = 0; channel < 3; ++channel)
            EXPECT_NEAR(means[1][channel], means[0][channel], 3)
                << "iris red " << int{iris[0]} << ", channel " << channel;
    }
}

TEST(RedEye, FindsThePupilFromItsGlintAndFromOffCentre)
{
    const DrawnEye eye = {.x = 64, .y = 48};
    Still still = photograph(eye, Still::Rgbx, 2);
    for (const qv_redeye_eye_point point : {qv_redeye_eye_point{62, 46}, {70, 48}, {64, 54}, {59, 51}}) {
        const Patch patch = correct(frameOf(still), point);
        ASSERT_TRUE(patch) << point.x << ", " << point.y;
        EXPECT_LT(pupilRedness(withPatch(still, *patch), eye.x, eye.y, eye.pupilRadius), 20);
    }
}

// A glint that straddles the pupil's rim has a brown iris on one side, whose pixels pass the test for red too.
TEST(RedEye, FindsThePupilFromAGlintOnItsRim)
{
    for (const Still::Layout layout : kLayouts) {
        for (const float radius : {6.0f, 10.0f}) {
            const DrawnEye eye = {.x = 64,
                                  .y = 48,
                                  .pupilRadius = radius,
                                  .iris = DrawnEye::kBrownIris,
                                  .glintShift = 0.6f,
                                  .glintSize = 0.5f};
            Still still = photograph(eye, layout, 1);
            const qv_redeye_eye_point glint = {static_cast<int>(std::lround(eye.glintX())),
                                               static_cast<int>(std::lround(eye.glintY()))};
            const Patch patch = correct(frameOf(still), glint);
            ASSERT_TRUE(patch) << "layout " << layout << ", radius " << radius;
            EXPECT_LT(pupilRedness(withPatch(still, *patch), eye.x, eye.y, eye.pupilRadius), 20);
        }
    }
}

TEST(RedEye, LeavesACleanBlackPupilAndFlatSkinAlone)
{
    for (const Still::Layout layout : kLayouts) {
        for (const float radius : {5.0f, 10.0f}) {
            Still still =
                photograph(DrawnEye{.x = 64, .y = 48, .pupilRadius = radius, .pupil = DrawnEye::kBlackPupil}, layout);
            EXPECT_FALSE(correct(frameOf(still), {64, 48}));
        }
        Still skin = photograph(std::nullopt, layout);
        EXPECT_FALSE(correct(frameOf(skin), {64, 48}));
    }
}

// Every pixel has the same chroma, so no Cr threshold can tell the pupil from what lies around it.
TEST(RedEye, GivesUpOnAPupilWithoutShadesOfRed)
{
    std::vector<std::uint8_t> bytes(kWidth * kHeight * 3 / 2);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            bytes[y * kWidth + x] = std::hypot(x - 64, y - 48) <= 8 ? 40 : 200;
    std::fill(bytes.begin() + kWidth * kHeight, bytes.begin() + kWidth * kHeight * 5 / 4, 120);
    std::fill(bytes.begin() + kWidth * kHeight * 5 / 4, bytes.end(), 170);
    EXPECT_FALSE(
        correct({bytes.data(), static_cast<std::uint32_t>(bytes.size()), kWidth, kHeight, QV_FRAME_I420}, {64, 48}));
}

TEST(RedEye, RefusesWhatItCannotRead)
{
    Still still = photograph(DrawnEye{.x = 64, .y = 48}, Still::I420);
    const qv_frame_descr good = frameOf(still);
    const qv_redeye_eye_point eye = {64, 48};
    const auto with = [&](std::int32_t qv_frame_descr::*field, int value) {
        qv_frame_descr frame = good;
        frame.*field = value;
        return correct(frame, eye);
    };
    EXPECT_TRUE(with(&qv_frame_descr::stride, -1)) << "the stride is not looked at";
    for (const int layout : {-1, 0, 2, 3, 5})
        EXPECT_FALSE(with(&qv_frame_descr::layout, layout)) << layout;
    for (const int side : {0, -2, 95, INT_MAX - 1}) {
        EXPECT_FALSE(with(&qv_frame_descr::width, side)) << side;
        EXPECT_FALSE(with(&qv_frame_descr::height, side)) << side;
    }
    for (const qv_redeye_eye_point outside : {qv_redeye_eye_point{-1, 48}, {kWidth, 48}, {64, kHeight}, {0, INT_MIN}})
        EXPECT_FALSE(correct(good, outside));
    EXPECT_FALSE(correct({nullptr, good.size, kWidth, kHeight, QV_FRAME_I420}, eye));
    EXPECT_EQ(qv_redeye_correct(nullptr, &eye), nullptr);
    EXPECT_EQ(qv_redeye_correct(&good, nullptr), nullptr);
    qv_redeye_free(nullptr);
}

TEST(RedEye, KeepsPatchesInsideAnOddSizedImage)
{
    int atBorder = 0;
    for (int step = 0; step < 41; step += 2) {
        const auto along = static_cast<float>(step);
        sim::Picture picture = sim::skinPicture(41, 41);
        drawEye(picture, {.x = along, .y = along, .pupilRadius = 6, .iris = DrawnEye::kBrownIris});
        Still still(picture, Still::Rgbx);
        if (const Patch patch = correct(frameOf(still), {step, step})) {
            expectWellFormed(*patch, still);
            atBorder += patch->x + patch->frame.width == 40;
        }
    }
    EXPECT_GT(atBorder, 0);
}

/// What the corrector does to one kind of subject, over many noisy stills.
struct Harm {
    int stills = 0;
    int patches = 0;
    int pixels = 0;
    double summedMove = 0; ///< levels, in each pixel's most changed channel
    float largestMove = 0;

    void add(Still still)
    {
        ++stills;
        const Patch patch = correct(frameOf(still), {64, 48});
        if (!patch)
            return;
        ++patches;
        const Still after = withPatch(still, *patch);
        for (int y = patch->y; y < patch->y + patch->frame.height; ++y) {
            for (int x = patch->x; x < patch->x + patch->frame.width; ++x) {
                const auto was = still.rgb(x, y);
                const auto is = after.rgb(x, y);
                const float move =
                    std::max({std::abs(is[0] - was[0]), std::abs(is[1] - was[1]), std::abs(is[2] - was[2])});
                summedMove += move;
                largestMove = std::max(largestMove, move);
                ++pixels;
            }
        }
    }
};

// Skin, dark pupils and brown or hazel irises pass the seed search's test for red, and the stages find a "pupil" in
// many such eyes. This prints its part of the count of other eyes on docs/limits.md, and holds it.
TEST(RedEyeSweep, LeavesNoisyEyesThatAreNotRedAlone)
{
    const struct {
        const char* name;
        std::optional<DrawnEye::Colour> iris;
    } subjects[] = {{"black pupil, blue iris", DrawnEye::kBlueIris},
                    {"black pupil, brown iris", DrawnEye::kBrownIris},
                    {"black pupil, hazel iris", DrawnEye::kHazelIris},
                    {"bare skin", std::nullopt}};
    for (const auto& subject : subjects) {
        Harm harm;
        sim::Random random(1);
        for (int seed = 0; seed < 200; ++seed) {
            std::optional<DrawnEye> eye;
            if (subject.iris)
                eye = {static_cast<float>(random.uniform(63.5, 64.5)), static_cast<float>(random.uniform(47.5, 48.5)),
                       seed % 4 < 2 ? 5.0f : 10.0f, DrawnEye::kBlackPupil, *subject.iris};
            harm.add(photograph(eye, kLayouts[seed % 2], 2, seed));
        }
        std::cout << subject.name << ": " << harm.patches << " of " << harm.stills << " patched; "
                  << harm.pixels / std::max(harm.patches, 1) << " pixels a patch move by "
                  << harm.summedMove / std::max(harm.pixels, 1) << " levels, at most " << harm.largestMove << "\n";
        EXPECT_EQ(harm.patches, 0) << subject.name;
    }
}

// A dark pupil has no red to seed from, and the nearest red may be a reddish-brown fold or shadow under the lower
// lid. Grown from there, the "pupil" can be a thin band that runs far out to the sides, and the corrector turns it
// green. Some such bands are as narrow as a pupil and pass every test of colour, but they lie beyond the step from the
// dark eye to the lid.
TEST(RedEyeSweep, LeavesMostDarkEyesAboveAReddishLidAlone)
{
    constexpr DrawnEye::Colour kSkins[] = {DrawnEye::kSkin, {180, 120, 90}};
    constexpr DrawnEye::Colour kIrises[] = {{55, 35, 22}, DrawnEye::kBrownIris};
    constexpr DrawnEye::Colour kDarkPupils[] = {DrawnEye::kBlackPupil, {30, 22, 18}};
    sim::Random random(3);
    int seed = 0;
    int eyes = 0;
    int patched = 0;
    for (const DrawnEye::Colour skin : kSkins) {
        for (const DrawnEye::Colour iris : kIrises) {
            for (const DrawnEye::Colour pupil : kDarkPupils) {
                for (const float radius : {3.0f, 5.0f, 10.0f}) {
                    for (const int red : {150, 90}) {
                        for (const int hue : {5, 10, 15}) { // degrees from red towards yellow
                            const int blue = red * 2 / 5;
                            const DrawnEye::Colour lid = {static_cast<std::uint8_t>(red),
                                                          static_cast<std::uint8_t>(blue + (red - blue) * hue / 60),
                                                          static_cast<std::uint8_t>(blue)};
                            for (const float offset : {0.0f, 1.0f, 3.0f}) {
                                for (const float depth : {2.0f, 4.0f, 7.0f}) {
                                    for (const Still::Layout layout : kLayouts) {
                                        const DrawnEye eye = {static_cast<float>(random.uniform(63.5, 64.5)),
                                                              static_cast<float>(random.uniform(47.5, 48.5)), radius,
                                                              pupil, iris};
                                        sim::Picture picture = sim::skinPicture(kWidth, kHeight, skin);
                                        drawEye(picture, eye);
                                        drawLowerLidBand(picture, eye, offset, depth, lid);
                                        addNoise(picture, 2, ++seed);
                                        ++eyes;
                                        Still still(picture, layout);
                                        patched += static_cast<bool>(correct(frameOf(still), {64, 48}));
                                    }
                                }
                            }
                        }
                    }
                }
            }
        }
    }
    std::cout << "dark eyes above a reddish lid: " << patched << " of " << eyes << " patched\n";
    EXPECT_EQ(patched, 0);
}

// The inner corner of an eye and the creases of its upper lid are often reddish too, and lie within the seed search's
// reach of the eye point of a small eye. Drawn clear of the iris, so that no pupil is red.
TEST(RedEyeSweep, LeavesMostDarkEyesBesideAReddishCornerOrCreaseAlone)
{
    constexpr DrawnEye::Colour kSkins[] = {DrawnEye::kSkin, {180, 120, 90}};
    constexpr DrawnEye::Colour kIrises[] = {{55, 35, 22}, DrawnEye::kBrownIris};
    constexpr DrawnEye::Colour kDarkPupils[] = {DrawnEye::kBlackPupil, {30, 22, 18}};
    enum Fold { Corner, Crease };
    sim::Random random(5);
    int seed = 0;
    std::array<int, 2> eyes{};
    std::array<int, 2> patched{};
    for (const Fold fold : {Corner, Crease}) {
        for (const DrawnEye::Colour skin : kSkins) {
            for (const DrawnEye::Colour iris : kIrises) {
                for (const DrawnEye::Colour pupil : kDarkPupils) {
                    for (const float radius : {3.0f, 5.0f, 10.0f}) {
                        for (const int red : {150, 90}) {
                            for (const int hue : {5, 10, 15}) {
                                const int blue = red * 2 / 5;
                                const DrawnEye::Colour fleshy = {
                                    static_cast<std::uint8_t>(red),
                                    static_cast<std::uint8_t>(blue + (red - blue) * hue / 60),
                                    static_cast<std::uint8_t>(blue)};
                                // The corner's share of the way to the iris; the crease's depth in pixels.
                                for (const float size :
                                     fold == Corner ? std::array{0.3f, 0.6f, 0.9f} : std::array{2.0f, 4.0f, 7.0f}) {
                                    for (const Still::Layout layout : kLayouts) {
                                        const DrawnEye eye = {static_cast<float>(random.uniform(63.5, 64.5)),
                                                              static_cast<float>(random.uniform(47.5, 48.5)), radius,
                                                              pupil, iris};
                                        sim::Picture picture = sim::skinPicture(kWidth, kHeight, skin);
                                        drawEye(picture, eye);
                                        if (fold == Corner)
                                            drawInnerCorner(picture, eye, size * (eye.halfWidth() - eye.irisRadius()),
                                                            fleshy);
                                        else
                                            drawUpperLidCrease(picture, eye, 1, size, fleshy);
                                        addNoise(picture, 2, ++seed);
                                        ++eyes[fold];
                                        Still still(picture, layout);
                                        patched[fold] += static_cast<bool>(correct(frameOf(still), {64, 48}));
                                    }
                                }
                            }
                        }
                    }
                }
            }
        }
    }
    std::cout << "dark eyes beside a reddish corner: " << patched[Corner] << " of " << eyes[Corner]
              << " patched; below a reddish crease: " << patched[Crease] << " of " << eyes[Crease] << "\n";
    EXPECT_EQ(patched[Corner], 0);
    EXPECT_EQ(patched[Crease], 0);
}

// Draws an eye with a dark pupil and then the same with a red one, each with `drawFold` painted beside it, and expects
// only the red pupil to be corrected from a point `pointBelowCentre` pixels below the eye's centre.
template <typename DrawFold>
void expectOnlyTheRedPupilCorrected(DrawnEye::Colour skin, DrawnEye::Colour iris, float radius, Still::Layout layout,
                                    int pointBelowCentre, std::uint64_t noise, const DrawFold& drawFold,
                                    const std::string& label)
{
    for (const DrawnEye::Colour pupil : {DrawnEye::kBlackPupil, DrawnEye::kRedPupil}) {
        const DrawnEye eye = {64, 48, radius, pupil, iris};
        sim::Picture picture = sim::skinPicture(kWidth, kHeight, skin);
        drawEye(picture, eye);
        drawFold(picture, eye);
        addNoise(picture, 2, noise);
        Still still(picture, layout);
        const bool red = pupil == DrawnEye::kRedPupil;
        EXPECT_EQ(static_cast<bool>(correct(frameOf(still), {64, 48 + pointBelowCentre})), red)
            << label << (red ? ", red pupil" : ", dark pupil");
    }
}

// A fold that passes for a pupil still runs on beyond the red area at one side or another, where a pupil is ringed by
// iris. Each of these dark eyes beside a reddish corner, crease or lid band got through every other test; with a red
// pupil, the same eye is corrected.
TEST(RedEye, LeavesAReddishFoldThatRunsOnBesideTheDarkPupilAlone)
{
    enum Fold { Corner, Crease, LidBand };
    struct Case {
        Fold fold;
        DrawnEye::Colour skin;
        DrawnEye::Colour iris;
        float radius;
        DrawnEye::Colour fleshy;
        Still::Layout layout;
        int pointBelowCentre;
        std::uint64_t noise;
    };
    const Case cases[] = {
        {Corner, DrawnEye::kSkin, {55, 35, 22}, 4, {120, 60, 48}, Still::I420, 0, 227},
        {Crease, DrawnEye::kSkin, DrawnEye::kBrownIris, 5, {90, 36, 36}, Still::Rgbx, 0, 5433},
        {LidBand, DrawnEye::kSkin, {55, 35, 22}, 7, {150, 67, 60}, Still::I420, 6, 9088},
    };
    for (const Case& fold : cases) {
        const auto drawFold = [&](sim::Picture& picture, const DrawnEye& eye) {
            if (fold.fold == Corner)
                drawInnerCorner(picture, eye, 0.9f * (eye.halfWidth() - eye.irisRadius()), fold.fleshy);
            else if (fold.fold == Crease)
                drawUpperLidCrease(picture, eye, 1, 7.2f, fold.fleshy);
            else
                drawLowerLidBand(picture, eye, 0.9f, 2.4f, fold.fleshy);
        };
        expectOnlyTheRedPupilCorrected(fold.skin, fold.iris, fold.radius, fold.layout, fold.pointBelowCentre,
                                       fold.noise, drawFold, "fold " + std::to_string(fold.fold));
    }
}

// A reddish band on the lower lid of a dark-brown eye, below an eye point that lies on the dark pupil or a little
// below it, as a face detector puts it: the band gets through every test of colour, and no side of it is redder. It
// lies beyond the step from the dark eye to the lid; a red pupil in the same eye lies within it and is corrected.
TEST(RedEye, LeavesARedLowerLidBeyondTheEyeAroundThePointAlone)
{
    struct Case {
        float radius;
        float bandOffset;
        float bandDepth;
        Still::Layout layout;
        int pointBelowCentre;
        std::uint64_t noise;
    };
    const Case cases[] = {
        {5, 2.7f, 7.2f, Still::Rgbx, 4, 9010},
        {4, 1.8f, 4.8f, Still::I420, 0, 8863},
    };
    for (const Case& band : cases) {
        const auto drawBand = [&](sim::Picture& picture, const DrawnEye& eye) {
            drawLowerLidBand(picture, eye, band.bandOffset, band.bandDepth, {120, 60, 48});
        };
        expectOnlyTheRedPupilCorrected(DrawnEye::kSkin, {55, 35, 22}, band.radius, band.layout, band.pointBelowCentre,
                                       band.noise, drawBand, "radius " + std::to_string(band.radius));
    }
}

// The irises and pupils of the sweeps.
constexpr DrawnEye::Colour kSweptIrises[] = {
    DrawnEye::kBlueIris, DrawnEye::kBrownIris, DrawnEye::kHazelIris, {55, 35, 22}, {100, 120, 80}};
constexpr DrawnEye::Colour kSweptRedPupils[] = {DrawnEye::kRedPupil, {115, 45, 55}, {160, 40, 80}, {200, 60, 50}};
constexpr DrawnEye::Colour kSweptDarkPupils[] = {DrawnEye::kBlackPupil, {40, 36, 34}, {30, 22, 18}};

std::span<const DrawnEye::Colour> sweptPupils(bool red)
{
    return red ? std::span<const DrawnEye::Colour>(kSweptRedPupils)
               : std::span<const DrawnEye::Colour>(kSweptDarkPupils);
}

// Red pupils of four reds and dark pupils, in five irises, on four skins, at three sizes, in both layouts that a
// camera gives. Only the red ones are corrected.
TEST(RedEyeSweep, CorrectsRedPupilsAndNoOthersWhateverTheIrisAndSkin)
{
    constexpr DrawnEye::Colour kSkins[] = {DrawnEye::kSkin, {214, 150, 140}, {180, 120, 90}, {110, 72, 52}};
    sim::Random random(7);
    int seed = 0;
    for (const bool red : {true, false}) {
        int eyes = 0;
        int patched = 0;
        int corrected = 0;
        for (const DrawnEye::Colour skin : kSkins) {
            for (const DrawnEye::Colour iris : kSweptIrises) {
                for (const DrawnEye::Colour pupil : sweptPupils(red)) {
                    for (const float radius : {3.0f, 5.0f, 10.0f}) {
                        for (const Still::Layout layout : {Still::Rgbx, Still::Nv12}) {
                            const DrawnEye eye = {static_cast<float>(random.uniform(63.5, 64.5)),
                                                  static_cast<float>(random.uniform(47.5, 48.5)), radius, pupil, iris};
                            sim::Picture picture = sim::skinPicture(kWidth, kHeight, skin);
                            drawEye(picture, eye);
                            addNoise(picture, 2, ++seed);
                            ++eyes;
                            // The corrector takes planar 4:2:0; the pipe hands it NV12 as it comes.
                            Still planar(picture, layout == Still::Nv12 ? Still::I420 : layout);
                            const Patch patch = correct(frameOf(planar), {64, 48});
                            if (!patch)
                                continue;
                            ++patched;
                            corrected += pupilRedness(withPatch(planar, *patch), eye.x, eye.y, radius) < 20;
                        }
                    }
                }
            }
        }
        std::cout << (red ? "red" : "dark") << " pupils: " << patched << " of " << eyes << " patched, " << corrected
                  << " with a redness below 20\n";
        if (red)
            EXPECT_GE(corrected * 100, eyes * 95);
        else
            EXPECT_EQ(patched, 0);
    }
}

// A pink or magenta light tints the skin towards a red pupil's hue, and a dim red pupil then differs from it in
// saturation alone. Skin taken for a pupil under such a light is no more saturated than the skin around it. Judged by
// hue and redness alone, 117 of the 120 red pupils were corrected.
TEST(RedEyeSweep, CorrectsRedPupilsBesideSkinThatTheLightTintedMagenta)
{
    constexpr DrawnEye::Colour kTintedSkin = {205, 160, 175};
    sim::Random random(11);
    int seed = 0;
    for (const bool red : {true, false}) {
        int eyes = 0;
        int patched = 0;
        int corrected = 0;
        for (const DrawnEye::Colour iris : kSweptIrises) {
            for (const DrawnEye::Colour pupil : sweptPupils(red)) {
                for (const float radius : {3.0f, 5.0f, 10.0f}) {
                    for (const Still::Layout layout : {Still::Rgbx, Still::I420}) {
                        const DrawnEye eye = {static_cast<float>(random.uniform(63.5, 64.5)),
                                              static_cast<float>(random.uniform(47.5, 48.5)), radius, pupil, iris};
                        sim::Picture picture = sim::skinPicture(kWidth, kHeight, kTintedSkin);
                        drawEye(picture, eye);
                        addNoise(picture, 2, ++seed);
                        ++eyes;
                        Still still(picture, layout);
                        const Patch patch = correct(frameOf(still), {64, 48});
                        if (!patch)
                            continue;
                        ++patched;
                        corrected += pupilRedness(withPatch(still, *patch), eye.x, eye.y, radius) < 20;
                    }
                }
            }
        }
        std::cout << (red ? "red" : "dark") << " pupils on tinted skin: " << patched << " of " << eyes << " patched, "
                  << corrected << " with a redness below 20\n";
        if (red)
            EXPECT_GE(corrected * 100, eyes * 99);
        else
            EXPECT_EQ(patched, 0);
    }
}

} // namespace

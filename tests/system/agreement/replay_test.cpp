// The DLL is given the inputs of a run of the 64-bit Linux build, byte for byte, and must decide the same.
#include "tests/system/agreement/engine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace qv::test {
namespace {

using namespace std::string_view_literals;

/// The two C libraries may round the last bit of a power or a logarithm differently.
constexpr float kRounding = 1e-5f;

// Groups the values that must agree to the last bit. The name at the head of each tuple appears in
// a failed comparison and tells which group differs. Floating-point members are left to floatsOf,
// because they get a tolerance.
auto integersOf(const Decisions& decided)
{
    const auto& [values, registers, flash, distance] = decided.exposure;
    const qv_aiq_af_output& focus = decided.focus;
    return std::tuple(std::tuple("exposure"sv, values.exposure_time_us, values.total_exposure, values.iso, distance,
                                 decided.converged, decided.brightness, decided.exposureFlags, decided.flickerMode),
                      std::tuple("registers"sv, registers.fine_integration, registers.coarse_integration,
                                 registers.analog_gain_code, registers.digital_gain_code, registers.frame_length),
                      std::tuple("flash"sv, flash.state, flash.power),
                      std::tuple("focus"sv, focus.status, focus.distance_mm, focus.lens_position, focus.move,
                                 focus.assist_light, focus.final_reached),
                      std::tuple("picture"sv, decided.whitePoint.cct, decided.scene, decided.blackLevels));
}

std::vector<float> floatsOf(const Decisions& decided)
{
    const qv_aiq_exposure& exposure = decided.exposure.values;
    const qv_aiq_awb_output& white = decided.whitePoint;
    // The order is free but must be the same for both passes, since expectSame pairs the values by
    // index and reports that index. Indices 0 to 9 are the members listed here, and the colour
    // matrix follows from 10.
    std::vector<float> values{exposure.analog_gain,    exposure.digital_gain, exposure.aperture,
                              white.r_per_g,           white.b_per_g,         white.preferred_r_per_g,
                              white.preferred_b_per_g, white.distance,        decided.brightnessFactor,
                              decided.meanLevel};
    values.insert(values.end(), decided.colourMatrix.begin(), decided.colourMatrix.end());
    return values;
}

// Compares integers and tables exactly and floats with a tolerance. That tolerance is relative
// above 1 and absolute below: an expected 200 may be off by 0.002, an expected 0.5 by 0.00001.
void expectSame(const Pass& here, const Pass& recorded)
{
    EXPECT_EQ(integersOf(here.decisions), integersOf(recorded.decisions));
    const std::vector<float> floats = floatsOf(here.decisions);
    const std::vector<float> expected = floatsOf(recorded.decisions);
    for (std::size_t i = 0; i < floats.size(); ++i)
        EXPECT_NEAR(floats[i], expected[i], kRounding * std::max(1.0f, std::abs(expected[i]))) << "float " << i;
    EXPECT_EQ(here.tables.weights, recorded.tables.weights);
    EXPECT_EQ(here.tables.toneCurve, recorded.tables.toneCurve);
    EXPECT_EQ(here.tables.gainCurve, recorded.tables.gainCurve);
    EXPECT_EQ(here.tables.shading, recorded.tables.shading);
}

// Replays the recording through one engine, in the recorded order, because the library context
// lives on from frame to frame. Each pass gets the recorded inputs and not the results of the pass
// before, so the simulated camera is not needed here.
TEST(Agreement, TheDllDecidesAsTheNativeBuildDid)
{
    Recording recording(RECORDING, std::ios::in);
    std::vector<std::uint8_t> tuning;
    std::vector<std::uint8_t> nvm;
    // Reads in the order in which the recorder wrote: the tuning and the NVM image first, then the
    // inputs and the result of each frame.
    ASSERT_TRUE(recording.transfer(tuning, nvm)) << "run this test through CTest, which has " RECORDING " made first";
    Engine engine(tuning, nvm);

    std::set<std::int32_t> exposures;
    std::set<std::int32_t> lensPositions;
    std::set<std::uint32_t> temperatures;
    for (int frame = 0; frame < kRecordedFrames; ++frame) {
        Inputs inputs;
        Pass recorded;
        ASSERT_TRUE(recording.transfer(inputs, recorded));
        expectSame(engine.run(inputs), recorded);
        // Stops at the first frame that differs, so the message names the frame where the two
        // builds part.
        ASSERT_FALSE(HasFailure()) << "at frame " << frame;

        exposures.insert(recorded.decisions.exposure.values.total_exposure);
        lensPositions.insert(recorded.decisions.focus.lens_position);
        temperatures.insert(recorded.decisions.whitePoint.cct);
    }
    // Agreement proves little if nothing changed during the run. More than 20 different exposures,
    // lens positions and colour temperatures must therefore occur in the recorded decisions.
    for (const std::size_t different : {exposures.size(), lensPositions.size(), temperatures.size()})
        EXPECT_GT(different, 20u) << "the run gave an algorithm little to decide";
}

} // namespace
} // namespace qv::test

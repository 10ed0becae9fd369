/*
 * Drives the library through its C handle and checks what it refuses, records and remembers. Most
 * tests build a Rig, feed statistics with expose(), report() or a direct qv_aiq_statistics_set,
 * and then read the outcome back from the makernote, the saved blob or the context itself. The
 * refusal test calls qv_aiq_init by hand instead, since it needs null arguments and a grid size
 * that cannot be served.
 */
#include "aiq/context.h"
#include "tests/aiq/rig.h"

#include <gtest/gtest.h>

#include <cstring>
#include <numeric>

namespace qv::test {
namespace {

using aiq::AiqdRecord;

/// The run fails, and its result pointer, which held something, is cleared.
template <typename Result, typename Run>
void expectRefused(Run run)
{
    // The pointer starts out non-null, so a run that fails without touching it is caught by the
    // second check.
    Result earlier{};
    Result* result = &earlier;
    EXPECT_NE(run(&result), QV_OK);
    EXPECT_EQ(result, nullptr);
}

TEST(Handle, SurvivesMissingArgumentsAndAnImpossibleGrid)
{
    const qv_aiq_frame_statistics empty{};
    qv_data_ref blob{};
    qv_aiq_deinit(nullptr);
    EXPECT_EQ(qv_aiq_statistics_set(nullptr, &empty), QV_ERR_ARGUMENT);
    EXPECT_EQ(qv_aiq_get_aiqd_data(nullptr, &blob), QV_ERR_ARGUMENT);

    // Even the impossible side of ~0U yields a handle: statistics are then refused with
    // QV_ERR_NOT_READY, while the persistent data can still be fetched. A frame whose pointers are
    // all null is accepted for the other two sizes.
    for (const auto& [side, status] :
         {std::pair(0U, QV_OK), std::pair(150U, QV_OK), std::pair(~0U, QV_ERR_NOT_READY)}) {
        qv_aiq_context* handle = qv_aiq_init(nullptr, nullptr, nullptr, side, side, nullptr, nullptr);
        ASSERT_NE(handle, nullptr);
        EXPECT_EQ(qv_aiq_statistics_set(handle, nullptr), QV_ERR_ARGUMENT);
        EXPECT_EQ(qv_aiq_statistics_set(handle, &empty), status);
        EXPECT_EQ(qv_aiq_get_aiqd_data(handle, nullptr), QV_ERR_ARGUMENT);
        EXPECT_EQ(qv_aiq_get_aiqd_data(handle, &blob), QV_OK);
        qv_aiq_deinit(handle);
    }

    // Without room for statistics there are no algorithms: each entry says so, and hands out nothing.
    qv_aiq_context* handle = qv_aiq_init(nullptr, nullptr, nullptr, ~0U, ~0U, nullptr, nullptr);
    ASSERT_NE(handle, nullptr);
    const qv_aiq_ae_settings ae{};
    const qv_aiq_af_settings af{};
    const qv_aiq_awb_settings awb{};
    const qv_aiq_pa_settings pa{};
    const qv_aiq_af_bracket_request focusSteps{};
    const qv_aiq_ae_bracket_request exposureSteps{};
    expectRefused<qv_aiq_ae_output>([&](auto** out) { return qv_aiq_ae_run(handle, &ae, out); });
    expectRefused<qv_aiq_af_output>([&](auto** out) { return qv_aiq_af_run(handle, &af, out); });
    expectRefused<qv_aiq_awb_output>([&](auto** out) { return qv_aiq_awb_run(handle, &awb, out); });
    expectRefused<qv_aiq_gbce_output>([&](auto** out) { return qv_aiq_gbce_run(handle, nullptr, out); });
    expectRefused<qv_aiq_pa_output>([&](auto** out) { return qv_aiq_pa_run(handle, &pa, out); });
    expectRefused<qv_aiq_af_bracket_set>([&](auto** out) { return qv_aiq_af_bracket(handle, &focusSteps, out); });
    expectRefused<qv_aiq_ae_bracket_set>([&](auto** out) { return qv_aiq_ae_bracket(handle, &exposureSteps, out); });
    // Scene detection writes a plain value rather than handing out a pointer, so expectRefused
    // does not fit and the status alone is checked.
    const qv_aiq_dsd_settings dsd{};
    qv_aiq_scene scene = 0;
    EXPECT_NE(qv_aiq_dsd_run(handle, &dsd, &scene), QV_OK);
    qv_aiq_deinit(handle);
}

TEST(Handle, TheMakernoteHoldsTheLatestGridAndNoAddresses)
{
    Rig rig(sim::Scene(), {.nvm = {1, 2, 3}});
    const auto version = rig.note<char>(QV_MKN_FMT_TEXT, 118, tuning::aiqMakernoteKey());
    EXPECT_EQ(std::string(version.begin(), version.end()), "v2.0_002.000");
    // Read without the key, the text must not come out as it does with it; note() returning
    // nothing would also satisfy this.
    EXPECT_NE(rig.note<char>(QV_MKN_FMT_TEXT, 118), version);
    EXPECT_EQ(rig.note<std::uint8_t>(QV_MKN_FMT_U8, 10), (std::vector<std::uint8_t>{1, 2, 3}));

    rig.gridHeight = 12;
    // The grid grows from 16 to 20 columns and then shrinks to 8, so cells left over from a larger
    // grid would make the record too long.
    for (const int width : {16, 20, 8}) {
        rig.gridWidth = width;
        const auto cells = rig.expose().colour;
        EXPECT_EQ(rig.note<std::uint8_t>(QV_MKN_FMT_U8, 146), cells);
        EXPECT_EQ(rig.note<std::uint16_t>(QV_MKN_FMT_U16, 129).at(0), width);
    }

    std::vector<std::uint32_t> green{7, 8, 9};
    const qv_aiq_histogram_set histograms{{}, 4, 6, 3, {nullptr, green.data()}, {0, 24}};
    const qv_aiq_frame_statistics frame{.histograms = &histograms};
    ASSERT_EQ(qv_aiq_statistics_set(rig.handle(), &frame), QV_OK);
    // The record is read as raw 32-bit words. The sizes 4, 6 and 3 and the count of 24 appear, but
    // the words between and after them are 0 although the green pointer was set: an address would
    // differ from run to run and mean nothing to a reader.
    EXPECT_EQ(rig.note<std::uint32_t>(QV_MKN_FMT_U8, 131),
              (std::vector<std::uint32_t>{0, 0, 4, 6, 3, 0, 0, 0, 0, 0, 0, 0, 24, 0, 0, 0, 0}));
    // The bins that the pointer led to are stored in a record of their own.
    EXPECT_EQ(rig.note<std::uint32_t>(QV_MKN_FMT_U32, 133), green);
}

TEST(Handle, TheMakernoteHoldsTheExposureAndWeightsWithoutStrayBytes)
{
    // 1000 us, gains of 2 and 1, f/4, with the ND filter, ISO 200.
    const std::vector<std::uint32_t> words{1000, 0x40000000, 0x3F800000, 0x40800000, 2000, 1, 200};
    qv_aiq_exposure exposure;
    std::memcpy(&exposure, words.data(), sizeof exposure);
    // Fills the three bytes after the one-byte flag with junk. Copied as they are, they would turn
    // the sixth word from 1 into 0xCCCCCC01 on a little-endian machine.
    std::memset(reinterpret_cast<char*>(&exposure) + offsetof(qv_aiq_exposure, nd_filter) + 1, 0xCC, 3);
    std::vector<std::uint8_t> weights{1, 2, 3, 4, 5, 6};
    qv_aiq_weight_map map{3, 2, weights.data()};
    // The remaining pointers, such as those to the sensor exposure and flash, stay null, and the
    // frame must still be accepted.
    const qv_aiq_ae_output result{&map, &exposure};
    const qv_aiq_frame_statistics frame{.ae_output = &result};

    Rig rig;
    ASSERT_EQ(qv_aiq_statistics_set(rig.handle(), &frame), QV_OK);
    EXPECT_EQ(rig.note<std::uint32_t>(QV_MKN_FMT_U8, 130), words);
    EXPECT_EQ(rig.note<std::uint8_t>(QV_MKN_FMT_U8, 136), weights);
    EXPECT_EQ(rig.note<std::uint16_t>(QV_MKN_FMT_U16, 137), (std::vector<std::uint16_t>{3, 2}));
}

TEST(Handle, PersistentDataRoundTripsUnlessItIsDamaged)
{
    // Starts a library from the given blob and returns its start count; the value is copied out
    // before the temporary Rig is destroyed.
    const auto startsAfter = [](const std::vector<std::uint8_t>& aiqd) {
        return Rig(sim::Scene(), {.aiqd = aiqd}).handle()->aiqd.startCount();
    };
    const Rig first;
    std::vector<std::uint8_t> blob = first.aiqd();
    // Fetching the data twice gives identical bytes, so saving does not itself advance the count.
    EXPECT_EQ(first.aiqd(), blob);
    EXPECT_EQ(startsAfter(blob), 2U);
    EXPECT_EQ(startsAfter(Rig(sim::Scene(), {.aiqd = blob}).aiqd()), 3U);
    // One flipped bit is enough for the blob to be dropped, and counting begins again at 1.
    blob.back() ^= 1;
    EXPECT_EQ(startsAfter(blob), 1U);

    // A record that has changed its size is not hidden behind the old one.
    aiq::PersistentData data;
    // The same object saves 100 bytes and then 40. The contents start at 100 and at 40, so stale
    // bytes cannot pass for new ones.
    for (const std::size_t size : {100, 40}) {
        std::vector<std::uint8_t> learnt(size);
        std::iota(learnt.begin(), learnt.end(), static_cast<std::uint8_t>(size));
        ASSERT_TRUE(data.beginBlob());
        data.add(AiqdRecord::AfLearning, learnt);
        const qv_data_ref saved = data.finishBlob();
        const aiq::PersistentData restored(&saved);
        const Bytes read = restored.incoming(AiqdRecord::AfLearning);
        EXPECT_EQ(std::vector(read.begin(), read.end()), learnt);
        // A record that was never added reads as empty.
        EXPECT_TRUE(restored.incoming(AiqdRecord::AeData).empty());
    }
}

TEST(Handle, TheSampleCalibrationRecognisesTheSimulatedLight)
{
    Rig rig;
    rig.gridWidth = 16;
    rig.gridHeight = 12;
    for (const double kelvin : {2856, 4000, 6500}) {
        rig.camera.light.kelvin = kelvin;
        const sim::Statistics& seen = rig.expose();
        const auto red = static_cast<float>(seen.mean(sim::module::kRed) / seen.mean(sim::module::kGreenRed));
        const auto blue = static_cast<float>(seen.mean(sim::module::kBlue) / seen.mean(sim::module::kGreenRed));
        const std::uint32_t cct = rig.handle()->statistics->colors().cctOf(red, blue);
        // Compared in reciprocal megakelvins, where equal steps look about equally large: at 4000
        // K, a tolerance of 10 around 250 admits 3847 to 4166 K.
        EXPECT_NEAR(1e6 / cct, 1e6 / kelvin, 10);

        // expose() has already reported this frame with the balance of the previous light, or with
        // none in the first round. Setting the measured ratios and reporting the same frame again
        // makes the processed histograms reflect this light, with red and blue brought level with
        // green.
        rig.awb = {red, blue, red, blue, cct, 0};
        rig.report();
        const aiq::ChannelHistograms& balanced = rig.handle()->frame->histograms()->processed;
        EXPECT_NEAR(balanced.red.mean(), balanced.green.mean(), 2);
        EXPECT_NEAR(balanced.blue.mean(), balanced.green.mean(), 2);
    }
}

} // namespace
} // namespace qv::test

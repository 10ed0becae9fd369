// A client that links the DLL's import library and does one piece of real work with each library.
#include "sim/drawing/face.h"
#include "sim/drawing/still.h"
#include "sim/tuning/characterisation_records.h"
#include "sim/tuning/sample_tuning.h"

#include <gtest/gtest.h>
#include <qv/aiq.h>
#include <qv/cmc.h>
#include <qv/dvs.h>
#include <qv/face.h>
#include <qv/ipf.h>
#include <qv/isp.h>
#include <qv/log.h>
#include <qv/mkn.h>
#include <qv/nvm.h>
#include <qv/redeye.h>

#include <cstdio>
#include <cstdlib>

namespace sim {
namespace {

// The same grid goes to both libraries and to the statistics, and the number of cells must equal
// width times height.
constexpr std::uint32_t kGridWidth = 16;
constexpr std::uint32_t kGridHeight = 12;

// Borrows the bytes: the reference is good only while the vector lives and is not resized.
qv_data_ref refTo(ByteVector& bytes)
{
    return {bytes.data(), static_cast<std::uint32_t>(bytes.size())};
}

void logALine()
{
    // Static because the callback has to be a plain function pointer, and a lambda that captured a
    // local could not become one.
    static char line[100];
    const qv_log_callback keep = [](const char* format, va_list arguments) {
        std::vsnprintf(line, sizeof line, format, arguments);
    };
    // One function serves all three slots, so the line is caught whichever of them the message
    // goes to.
    const qv_log_callbacks callbacks{keep, keep, keep};
    ASSERT_EQ(qv_log_init(&callbacks), QV_OK);
    // The arguments cross the DLL's border as a variable list: a pointer, an int and a double,
    // each of which must arrive intact.
    qv_log(QV_LOG_ERROR, "%s %d %.1f", "frame", 7, 0.5);
    qv_log_deinit();
    EXPECT_NE(std::string(line).find("frame 7 0.5"), std::string::npos) << line;
}

void rewriteAnNvmImage()
{
    ByteVector bytes = sampleNvm().image();
    const qv_data_ref image = refTo(bytes);
    qv_nvm_content* content = nullptr;
    ASSERT_EQ(qv_nvm_parse(&image, &content), QV_NVM_OK);
    qv_data_ref* copy = qv_nvm_binary_create(content);
    ASSERT_TRUE(copy);
    const auto* copied = static_cast<const std::uint8_t*>(copy->data);
    // Pads with zeros up to the copy's size but never shrinks, so a copy that is too short still
    // fails. An image of 1000 bytes with a copy of 1024 gets 24 zeros.
    bytes.resize(std::max<std::size_t>(bytes.size(), copy->size)); // zeros may follow the image
    EXPECT_EQ(ByteVector(copied, copied + copy->size), bytes);
    qv_nvm_binary_delete(copy);
    qv_nvm_deinit(content);
}

void keepAMakernoteRecord()
{
    constexpr std::uint16_t kName = 77;
    const std::uint32_t written = 0xC0FFEE;
    qv_mkn_buffer* store = qv_mkn_init(1, 1000, 0);
    EXPECT_EQ(qv_mkn_add_record(store, QV_MKN_FMT_U32, kName, &written, 1, nullptr), QV_OK);
    const qv_data_ref blob = qv_mkn_prepare(store, 0); // a structure comes back by value
    // The request repeats the size, format and name of the stored record; these select what is
    // copied into read.
    qv_mkn_item_head request{sizeof written, QV_MKN_FMT_U32, 0, kName};
    std::uint32_t read = 0;
    EXPECT_EQ(qv_mkn_get_record(&blob, nullptr, &request, &read), QV_OK);
    EXPECT_EQ(read, written);
    // The blob is read before the store that produced it goes.
    qv_mkn_uninit(store);
}

void exposeAFrame(const qv_data_ref& tuning, const qv_cmc_sections* cmc)
{
    qv_isp_2_2_context* isp = qv_isp_2_2_init(&tuning, kGridWidth, kGridHeight, cmc, nullptr);
    qv_aiq_context* aiq = qv_aiq_init(&tuning, nullptr, nullptr, kGridWidth, kGridHeight, cmc, nullptr);
    ASSERT_TRUE(isp && aiq);

    // 16 x 16 samples of 8 bits in each cell.
    const std::vector<qv_isp_2_2_raw_cell> cells(kGridWidth * kGridHeight, {0, 256, {25600, 12800, 19200, 25600}});
    const qv_isp_2_2_raw_statistics raw{{}, kGridWidth, kGridHeight, 0, 0, 16, 4, 8, cells.data()};
    qv_aiq_color_grid* colour = nullptr;
    qv_aiq_focus_grid* focus = nullptr;
    ASSERT_EQ(qv_isp_2_2_statistics_convert(isp, &raw, &colour, &focus), QV_OK);
    // Each sum is divided by the cell's 256 samples: 25600 gives 100, 12800 gives 50 and 19200
    // gives 75.
    EXPECT_EQ(std::tuple(colour->cells->gr, colour->cells->r, colour->cells->b), std::tuple(100, 50, 75));

    // 2000 pixels at 100 per microsecond make the 20 us line, so 10'000 us must come out as 500
    // lines.
    const qv_aiq_sensor_timing timing{100, 2000, 1600, 100, 0, 0, 1, 4}; // a line takes 20 us
    const qv_aiq_ae_settings settings{.flash_mode = QV_AIQ_FLASH_MODE_OFF,
                                      .sensor_timing = &timing,
                                      .manual_exposure_time_us = 10'000,
                                      .manual_analog_gain = -1,
                                      .manual_iso = 200};
    qv_aiq_ae_output* exposure = nullptr;
    ASSERT_EQ(qv_aiq_ae_run(aiq, &settings, &exposure), QV_OK);
    EXPECT_EQ(exposure->sensor_exposure->coarse_integration, 500);
    // The exposure and the grids are used before this point, and the test frees none of them
    // itself.
    qv_aiq_deinit(aiq);
    qv_isp_2_2_deinit(isp);
}

void zoomAVideo(const qv_data_ref& tuning, const qv_cmc_sections* cmc)
{
    const qv_dvs2_setup setup{4, 0.9f, 64, {384, 288}, {320, 240}, {64, 48}, {6, 6}, 1, 1, 64, 64, 64, 32, {0, 1, 0}};
    const qv_print_hooks silent{[](const char*, va_list) {}};
    qv_dvs2_context* dvs = nullptr;
    qv_dvs2_gdc_table* table = nullptr;
    ASSERT_EQ(qv_dvs2_init(&dvs, &tuning, cmc, nullptr, &silent), QV_OK);
    ASSERT_EQ(qv_dvs2_config(dvs, &setup, 1), QV_OK);
    ASSERT_EQ(qv_dvs2_allocate_morph_table(dvs, &table), QV_OK);
    // Sets the zoom, executes and only then fetches the table, since each step works on the result
    // of the one before. The distance between two neighbouring coordinates is the width of source
    // that one block covers.
    const auto blockWidthAt = [&](float zoom) {
        EXPECT_EQ(qv_dvs2_set_digital_zoom_magnitude(dvs, zoom), QV_OK);
        EXPECT_EQ(qv_dvs2_execute(dvs), QV_OK);
        EXPECT_EQ(qv_dvs2_get_morph_table(dvs, table), QV_OK);
        return static_cast<double>(table->xcoords_y[5] - table->xcoords_y[4]);
    };
    // Twice the zoom shows half as much of the source, so the blocks at 1 are about twice as wide
    // as at 2.
    EXPECT_NEAR(blockWidthAt(1) / blockWidthAt(2), 2, 0.1);
    qv_dvs2_free_morph_table(table);
    qv_dvs2_deinit(dvs);
}

void findAFace(const qv_frame_descr& frame, const DrawnFace& face)
{
    qv_face_session* session = qv_face_init(nullptr);
    ASSERT_TRUE(session);
    qv_face_detect_in_image(session, &frame);
    ASSERT_EQ(session->count, 1);
    // The middle of the box may be off by an eighth of the face, 22.5 pixels for a side of 180.
    // The records are read while the session still exists.
    EXPECT_NEAR((session->records->left + session->records->right) / 2.0, face.centre.x, face.side / 8);
    qv_face_uninit(session);
}

// Takes the still by value, because the result is copied over it at the end; the frame goes on
// pointing at the caller's bytes.
void correctRedEyes(const qv_frame_descr& frame, const DrawnFace& face, Still still)
{
    // One pixel off the drawn centre in both directions, so the eye has to be found from a nearby
    // point.
    const qv_redeye_eye_point eye{static_cast<int>(face.leftEye().x) - 1, static_cast<int>(face.leftEye().y) + 1};
    qv_redeye_patch* patch = qv_redeye_correct(&frame, &eye);
    EXPECT_TRUE(patch);
    qv_redeye_free(patch);

    qv_ipf_pipe* pipe = nullptr;
    qv_frame_descr* result = nullptr;
    ASSERT_EQ(qv_ipf_pipes_auto_redeye_create(&pipe, &frame), QV_OK);
    ASSERT_EQ(qv_ipf_pipes_auto_redeye_configure(pipe), QV_OK);
    ASSERT_EQ(qv_ipf_pipes_auto_redeye_execute(pipe, &result), QV_OK);
    // The result is used after this, so it outlives the pipe and has to be freed separately.
    qv_ipf_pipes_auto_redeye_destroy(pipe);

    const float redBefore = still.rgb(eye.x, eye.y)[0];
    // Copies as many bytes as the still has, which relies on the result having the same format,
    // size and stride.
    std::copy_n(static_cast<const std::uint8_t*>(result->data), still.bytes.size(), still.bytes.begin());
    EXPECT_LT(still.rgb(eye.x, eye.y)[0], redBefore / 2);
    // The caller's C library frees what the DLL's has allocated.
    std::free(result->data);
    std::free(result);
}

TEST(Exports, EachLibraryWorksThroughThem)
{
    logALine();
    rewriteAnNvmImage();
    keepAMakernoteRecord();

    // Must outlive everything below that is built from it, as the reference only points into it.
    ByteVector aiqb = sampleTuning().aiqb();
    const qv_data_ref tuning = refTo(aiqb);
    qv_cmc_sections* cmc = qv_cmc_parser_init(&tuning);
    ASSERT_TRUE(cmc && cmc->sensor);
    exposeAFrame(tuning, cmc);
    zoomAVideo(tuning, cmc);
    // Released last, after the contexts that were given it have been closed.
    qv_cmc_parser_deinit(cmc);

    const DrawnFace face{.centre = {160, 120}, .side = 180, .pupil = {170, 35, 40}, .pupilShare = 0.7f};
    Picture picture(320, 240, 3);
    drawFace(picture, face);
    Still still(picture, Still::I420);
    // Describes still.bytes without copying them, so the still has to stay unchanged while the
    // frame is in use.
    const qv_frame_descr frame{still.bytes.data(), still.bytes.size(), still.width,
                               still.height,       QV_FRAME_I420,      still.stride};
    findAFace(frame, face);
    correctRedEyes(frame, face, still);
}

} // namespace
} // namespace sim

// The ISP calculation on hostile tuning, statistics and 3A results.
// An input is a u16 length, that many bytes of tuning records, and then frames until it ends.
#include "common/byte_reader.h"
#include "sim/tuning/container_writer.h"

#include <qv/cmc.h>
#include <qv/isp.h>
#include <qv/log.h>
#include <qv/mkn.h>

#include <algorithm>
#include <array>
#include <cstdlib>

namespace {

using qv::ByteReader;

void require(bool condition)
{
    if (!condition)
        std::abort();
}

/// Exactly `count` values, of which the input gives the first few.
template <typename T>
std::vector<T> values(ByteReader& input, std::size_t count)
{
    // Five values are consumed whatever the count, even for 0. A count of 7 gives the pattern
    // followed by its first two values.
    const auto pattern = input.read<std::array<T, 5>>();
    std::vector<T> all(count);
    for (std::size_t i = 0; i < count; ++i)
        all[i] = pattern[i % pattern.size()];
    return all;
}

void convertStatistics(qv_isp_2_2_context* context, ByteReader& input)
{
    // The sides are at most 19, so there are at most 19 * 19 * 8 = 2888 words, while the shift and
    // the depth are left unbounded. A side of 0 gives no words at all.
    qv_isp_2_2_raw_statistics raw{
        .width = input.u8() % 20u, .height = input.u8() % 20u, .block_shift = input.u32(), .sum_depth = input.u32()};
    const auto words = values<std::uint32_t>(input, raw.width * raw.height * 8);
    raw.cells = words.data();
    qv_aiq_color_grid* colour = nullptr;
    qv_aiq_focus_grid* focus = nullptr;
    // A refusal is a valid answer, so the grids are looked at only after success.
    if (qv_isp_2_2_statistics_convert(context, &raw, &colour, &focus) == QV_OK)
        require(colour->width == raw.width && focus->height == raw.height);
}

// Expects the table of a successful run. All blocks but the lens shading are dereferenced without
// a test, so a run has to supply them whatever its input lacked.
void checkBlocks(const qv_isp_2_2_param_table& table)
{
    require(std::ranges::max(table.gamma_curve[0]->entries) <= 4095);
    require(std::ranges::max(table.strength_block->gains) <= 8191);
    require(std::ranges::max(table.gain_octet_block->strengths) <= 8191);
    require(std::ranges::max(table.wb_gain_block->gains) <= 65535);
    require(table.ccm_block->fraction_bits >= 0 && *table.hue_sector_shift <= 13);
    // These entries are signed, so the limit holds on both sides of zero.
    require(std::ranges::all_of(table.ccm_block->entries, [](int entry) { return std::abs(entry) <= 8191; }));
    if (const auto* shading = table.lens_shading_block)
        require(shading->grid_width * shading->grid_height <= 1406);
}

void runFrame(qv_isp_2_2_context* context, ByteReader& input)
{
    const std::uint16_t absent = input.u16();
    int next = 0;
    // Each call uses up the next bit of the mask, and a set bit withholds the pointer. The
    // thirteen calls below fit the 16 bits; a mask of 4 withholds only the shading head, the third
    // one asked for. A new call in between shifts the meaning of the later bits.
    const auto maybe = [&](auto* pointer) { return absent >> next++ & 1 ? nullptr : pointer; };

    const auto crop = input.read<qv_aiq_sensor_crop>();
    const qv_aiq_exposure exposure{0, input.f32(), input.f32()};
    const auto white = input.read<qv_aiq_awb_output>();
    auto tone = values<std::uint16_t>(input, input.u16() % 2048);
    auto gain = values<std::uint16_t>(input, input.u16() % 2048);
    // The sizes stay as they are when a pointer is withheld, so a count of up to 2047 can come
    // with a null array.
    const qv_aiq_gbce_output gbce{static_cast<std::uint32_t>(tone.size()), maybe(tone.data()),
                                  static_cast<std::uint32_t>(gain.size()), maybe(gain.data())};
    qv_aiq_shading_head head{
        {}, 1, static_cast<std::uint16_t>(input.u8() % 64), static_cast<std::uint16_t>(input.u8() % 64)};
    // Four values for each grid point, at most 4 * 63 * 63 = 15876. The head keeps its size even
    // if this array is withheld.
    auto tables = values<std::uint16_t>(input, 4u * head.width * head.height);
    qv_aiq_shading shading{maybe(&head), nullptr, maybe(tables.data())};
    auto matrix = input.read<std::array<float, 9>>();
    auto blackLevels = input.read<std::array<std::uint16_t, 4>>();
    const qv_aiq_pa_output adapted{maybe(&shading), maybe(matrix.data()), maybe(blackLevels.data()), input.f32(),
                                   input.f32()};
    // Braced initialisers are evaluated from left to right, which fixes both the order of the
    // bytes read and the order of the mask bits.
    const qv_isp_2_2_frame_input frame{input.u8(),   maybe(&crop),    maybe(&exposure), maybe(&white),
                                       maybe(&gbce), maybe(&adapted), input.u8(),       input.u8(),
                                       input.i16(),  input.u8(),      input.i16(),      input.i8(),
                                       input.i8(),   input.i8(),      input.i8(),       input.u32()};
    qv_data_ref table{};
    // The run has to succeed for any mix of absent parts, even with no frame input at all, since
    // the table is read right after it.
    require(qv_isp_2_2_run(context, maybe(&frame), &table) == QV_OK);
    checkBlocks(*static_cast<const qv_isp_2_2_param_table*>(table.data));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const qv_log_callbacks silent{};
    // A static is initialised once in the process, so logging is silenced before the first input
    // and stays so.
    [[maybe_unused]] static const qv_status silenced = qv_log_init(&silent);

    ByteReader input({data, size});
    sim::ByteVector aiqb = sim::ByteWriter().text("AIQB").at(24).append(input.bytes(input.u16())).align(4).bytes();
    sim::seal(aiqb);
    // Holds a bare pointer and size, so the bytes must be complete and sealed by now, and must
    // outlive the context.
    const qv_data_ref blob{aiqb.data(), static_cast<std::uint32_t>(aiqb.size())};

    qv_cmc_sections* cmc = qv_cmc_parser_init(&blob);
    qv_mkn_buffer* makernote = qv_mkn_init(0, 2048, 8192);
    qv_isp_2_2_context* context = qv_isp_2_2_init(&blob, 16, 12, cmc, makernote);
    // Released before the first frame, so the context has to manage without the sections from here
    // on. The makernote is kept until the context is gone.
    qv_cmc_parser_deinit(cmc);
    // A blob that is refused gives no context and no frames. Otherwise up to four frames run on
    // the same context, so what one leaves behind reaches the next.
    for (int frame = 0; context && frame < 4 && input.remaining() > 0; ++frame) {
        convertStatistics(context, input);
        runFrame(context, input);
    }
    qv_isp_2_2_deinit(context);
    qv_mkn_uninit(makernote);
    return 0;
}

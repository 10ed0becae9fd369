// The stabiliser on hostile tuning, setups, settings and statistics.
// An input is a u8 length, that many bytes of tuning records, and then operations until it ends.
#include "common/byte_reader.h"
#include "sim/tuning/container_writer.h"

#include <qv/dvs.h>

#include <algorithm>
#include <array>
#include <cstdlib>

namespace {

using qv::ByteReader;

constexpr std::uint64_t kMostPoints = 4000; ///< more would only slow the search

void require(bool condition)
{
    if (!condition)
        std::abort();
}

void giveStatistics(qv_dvs2_context* context, ByteReader& input)
{
    const qv_dvs2_grid_desc grid{0, input.u8(), input.u8() % 64u, input.u8(), input.u8() % 64u};
    qv_dvs2_stat_planes* planes = nullptr;
    // Any grid built from these bytes must be allocated, also one with zero sides.
    require(qv_dvs2_allocate_statistics(&grid, &planes) == QV_OK);
    const auto pattern = input.read<std::array<std::int32_t, 7>>();
    // The loop runs on from the first plane through all eight, so it relies on their lying in one
    // block. The seven values repeat: entry 7 takes value 0 again.
    for (std::size_t i = 0; i < 8 * grid.row_stride * grid.stored_rows; ++i)
        planes->vertical.even_cosine[i] = pattern[i % pattern.size()];
    // The context may refuse a grid that does not fit its setup, but what it accepts it must be
    // able to process.
    if (qv_dvs2_set_statistics(context, planes) == QV_OK)
        require(qv_dvs2_execute(context) == QV_OK);
    qv_dvs2_free_statistics(planes);
}

void takeCoefficients(qv_dvs2_context* context, ByteReader& input)
{
    // The sizes come from the input, not from the context, so the table often does not match it.
    const qv_dvs2_grid_desc grid{.horizontal_coefficients = input.u16(), .vertical_coefficients = input.u16()};
    qv_dvs2_filter_coeffs* coefficients = nullptr;
    require(qv_dvs2_allocate_coefficients(&grid, &coefficients) == QV_OK);
    qv_dvs2_get_coefficients(context, coefficients);
    qv_dvs2_free_coefficients(coefficients);
}

void takeTable(qv_dvs2_context* context, ByteReader& input)
{
    // Read before the allocation, so this operation uses the same number of bytes whether or not
    // that succeeds.
    const auto mode = input.read<std::array<std::int8_t, 3>>();
    qv_dvs2_gdc_table* table = nullptr;
    if (qv_dvs2_allocate_morph_table(context, &table) != QV_OK)
        return;
    const std::size_t points = table->width_y * table->height_y;
    if (points <= kMostPoints) {
        require(qv_dvs2_get_morph_table(context, table) == QV_OK);
        require(std::ranges::max(std::span(table->xcoords_y, points)) <= 0x7FFFFF);
        // The start value 2 is not a valid answer, so the test below also proves that the call
        // wrote 0 or 1.
        std::uint32_t allowed = 2;
        require(qv_dvs2_check_gdc_constraints(context, &allowed, mode[0], mode[1], mode[2]) == QV_OK && allowed < 2);
    }
    // A table with too many points is skipped above but still has to be freed.
    qv_dvs2_free_morph_table(table);
}

void operate(qv_dvs2_context* context, ByteReader& input)
{
    constexpr std::array kSetters{qv_dvs2_set_digital_zoom_magnitude, qv_dvs2_set_min_local_motion,
                                  qv_dvs2_set_non_blank_ratio, qv_dvs2_set_wave_length};
    // Values 4 to 10 have their own case, and the default gets only 0 to 3, the indexes of
    // kSetters: byte 13 gives 2, the non-blank ratio. A new setter or case also needs a new
    // modulus and new numbers.
    switch (const unsigned operation = input.u8() % 11u) {
    case 4: {
        const auto setup = input.read<qv_dvs2_setup>();
        qv_dvs2_config(context, &setup, input.f32());
        break;
    }
    case 5:
        return giveStatistics(context, input);
    case 6:
        return takeTable(context, input);
    case 7:
        return takeCoefficients(context, input);
    case 8:
        // The temporary array lives until the end of the statement, so the pointer is good for
        // this call only.
        qv_dvs2_set_cut_off_frequency(context, input.read<std::array<float, QV_DVS2_AXES>>().data());
        break;
    case 9:
        qv_dvs2_set_distortion_coeff(context, input.read<std::array<float, QV_DVS2_DISTORTION_COEFFICIENTS>>().data());
        break;
    case 10:
        qv_dvs2_reset_interframe_parameter(context);
        break;
    default:
        kSetters[operation](context, input.f32());
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    ByteReader input({data, size});
    sim::ByteVector blob = sim::ByteWriter().text("AIQB").at(24).append(input.bytes(input.u8())).bytes();
    // The seal must follow the last change to the bytes.
    sim::seal(blob);
    const qv_aiq_tuning_binary tuning{blob.data(), static_cast<std::uint32_t>(blob.size())};
    const qv_print_hooks silent{};
    qv_dvs2_context* context = nullptr;
    // Refusing the tuning is a valid result and ends the input here.
    if (qv_dvs2_init(&context, &tuning, nullptr, nullptr, &silent) != QV_OK)
        return 0;
    // At most 24 operations run, which bounds the time for a long input. They share one context,
    // so each meets the state that the earlier ones left.
    for (int count = 0; count < 24 && input.remaining() > 0; ++count)
        operate(context, input);
    qv_dvs2_deinit(context);
    return 0;
}

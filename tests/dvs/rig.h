// A stabiliser with its records, fed from pictures or from a known field of motion.
#pragma once

#include "sim/isp/stabilisation.h"

#include <qv/dvs.h>

#include <cmath>
#include <cstdio>
#include <numbers>
#include <stdexcept>

namespace qv::test {

/// 1080p with an envelope of a fifth.
inline qv_dvs2_setup fullHdSetup(int axes = 4, int gridSize = 64)
{
    // Sizes are in quads, two luma pixels each way: the 960 by 540 output plus the 192 by 108
    // envelope makes the 1152 by 648 source. The tests spell these numbers out, so they have to
    // change together.
    return {axes, 0.9f, gridSize, {1152, 648}, {960, 540}, {192, 108}, {6, 6}, 1, 1, 64, 64, 64, 32, {0, 1, 0}};
}

class DvsRig {
public:
    /// What the rigs have printed.
    static inline std::string printed;

    // The hook is passed no rig, so the text of all rigs gathers in one static string. A call adds
    // at most 511 characters; a longer message is cut.
    static void print(const char* format, va_list arguments)
    {
        char line[512];
        std::vsnprintf(line, sizeof line, format, arguments);
        printed += line;
    }

    explicit DvsRig(const qv_dvs2_setup& wanted, float zoom = 1, const qv_aiq_tuning_binary* tuning = nullptr,
                    const qv_dvs2_log_files* logs = nullptr)
        : setup(wanted)
    {
        const qv_print_hooks hooks{print};
        require(qv_dvs2_init(&context, tuning, nullptr, logs, &hooks));
        require(qv_dvs2_config(context, &setup, zoom));
        const std::uint32_t side = setup.grid_size;
        const std::uint32_t columns = setup.source_bq.width_bq / side;
        const std::uint32_t rows = setup.source_bq.height_bq / side;
        // With 64-quad cells the source holds 18 by 10 cells, and the division drops the last 8 of
        // its 648 rows. The stride is three more than the width, so cells have to be indexed by
        // row_stride.
        const qv_dvs2_grid_desc grid{0, columns, columns + 3, rows, rows + 1, side, columns * side, rows * side};
        require(qv_dvs2_allocate_statistics(&grid, &statistics));
        require(qv_dvs2_allocate_coefficients(&grid, &coefficients));
        require(qv_dvs2_allocate_morph_table(context, &table));
        uploadCoefficients();
    }

    // The destructor frees four raw pointers, which a copy would free again.
    DvsRig(const DvsRig&) = delete;

    ~DvsRig()
    {
        qv_dvs2_free_morph_table(table);
        qv_dvs2_free_coefficients(coefficients);
        qv_dvs2_free_statistics(statistics);
        qv_dvs2_deinit(context);
    }

    // measure() is passed no coefficients, so they have to be uploaded before the first see().
    void uploadCoefficients()
    {
        require(qv_dvs2_get_coefficients(context, coefficients));
        filters_.upload({reinterpret_cast<const std::uint8_t*>(coefficients), sizeof *coefficients});
    }

    void see(const sim::Picture& quads)
    {
        require(filters_.measure(quads, statistics) ? QV_OK : QV_ERR_DATA);
        run();
    }

    /// `displacement(x, y)` is how far the scene has moved at a place, both in quads and from the source's centre.
    template <typename Field>
    void seeMoved(Field displacement)
    {
        // Fills the statistics directly, without the filters. Cell (0, 0) is asked about at its
        // centre, 32 - 576 = -544 and 32 - 324 = -292. The field gives the whole displacement so
        // far, not the step from the last frame, so callers multiply a speed by the frame number.
        const qv_dvs2_grid_desc& grid = statistics->grid;
        for (std::uint32_t row = 0; row < grid.height; ++row) {
            for (std::uint32_t column = 0; column < grid.width; ++column) {
                const std::array<double, 2> moved =
                    displacement((column + 0.5) * grid.grid_size - setup.source_bq.width_bq / 2.0,
                                 (row + 0.5) * grid.grid_size - setup.source_bq.height_bq / 2.0);
                setPhase(statistics->horizontal, row * grid.row_stride + column, moved[0]);
                setPhase(statistics->vertical, row * grid.row_stride + column, moved[1]);
            }
        }
        run();
    }

    void seeShifted(double x, double y)
    {
        seeMoved([&](double, double) { return std::array{x, y}; });
    }

    void run()
    {
        require(qv_dvs2_set_statistics(context, statistics));
        require(qv_dvs2_execute(context));
        require(qv_dvs2_get_morph_table(context, table));
    }

    sim::MorphTable morph() const
    {
        return sim::MorphTable::copyOf({table->width_y, table->height_y, table->width_uv, table->height_uv},
                                       {table->xcoords_y, table->ycoords_y, table->xcoords_uv, table->ycoords_uv});
    }

    qv_dvs2_setup setup;
    qv_dvs2_context* context = nullptr;
    qv_dvs2_stat_planes* statistics = nullptr;
    qv_dvs2_filter_coeffs* coefficients = nullptr;
    qv_dvs2_gdc_table* table = nullptr;

private:
    // gtest's fatal assertions cannot be used in a constructor, so a bad status is thrown and
    // fails the running test.
    static void require(qv_status status)
    {
        if (status != QV_OK)
            throw std::runtime_error("status " + std::to_string(status));
    }

    static void setPhase(const qv_dvs2_response_planes& planes, std::size_t cell, double quads)
    {
        constexpr double kDefaultWaveLength = 64;
        // A displacement of 16 quads is a quarter of the wave: cosine 0 and sine 1e8, which fits
        // in 32 bits. One of 64 looks like none, so a step between frames has to stay below 32
        // quads to keep its direction.
        const double phase = 2 * std::numbers::pi * quads / kDefaultWaveLength;
        planes.even_cosine[cell] = planes.odd_cosine[cell] = static_cast<std::int32_t>(1e8 * std::cos(phase));
        planes.even_sine[cell] = planes.odd_sine[cell] = static_cast<std::int32_t>(1e8 * std::sin(phase));
    }

    sim::MotionFilters filters_;
};

} // namespace qv::test

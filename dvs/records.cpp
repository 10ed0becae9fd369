// The exported functions that allocate and free the records shared with the driver.
#include "dvs/context.h"

#include <cstdlib>
#include <utility>

using namespace qv::dvs;

namespace {

/// Zeroed. Null when there is no such memory, but not for a count of 0.
template <typename T>
T* allocate(std::uint64_t count, std::size_t planes = 1)
{
    // Dividing the limit instead of multiplying the count avoids overflow. Four planes of 16-bit
    // entries take 8 bytes per entry, so up to 268435455 entries pass.
    constexpr std::uint64_t kLargestBlock = std::numeric_limits<std::int32_t>::max();
    if (count > kLargestBlock / (planes * sizeof(T)))
        return nullptr;
    // calloc may return null for a size of 0; asking for at least one entry keeps null as the sign
    // of failure.
    return static_cast<T*>(std::calloc(std::max<std::size_t>(static_cast<std::size_t>(count), 1), planes * sizeof(T)));
}

/// Cuts a block into four planes of `count` entries.
template <typename Planes, typename T>
Planes planesIn(T* block, std::uint64_t count)
{
    // Null planes let the caller detect the failure by looking at even_cosine; offsets from a null
    // block would hide it.
    if (!block)
        return {};
    // Memory follows the order of Plane, not that of the fields. With 100 entries, even_cosine
    // starts at 0, even_sine at 100, odd_cosine at 200 and odd_sine at 300. even_cosine is thus
    // the block's own address, the one to pass to free.
    return {.odd_cosine = block + kOddCosine * count,
            .odd_sine = block + kOddSine * count,
            .even_cosine = block + kEvenCosine * count,
            .even_sine = block + kEvenSine * count};
}

qv_dvs2_coefficient_planes allocateCoefficientPlanes(std::uint32_t count)
{
    return planesIn<qv_dvs2_coefficient_planes>(allocate<std::int16_t>(count, kPlanes), count);
}

/// Gives the record to the caller if it is complete, and else frees it.
template <typename Record>
qv_status handOver(Record*& record, bool isComplete, qv_status (*release)(Record*))
{
    if (isComplete)
        return QV_OK;
    // The record is a reference to the caller's pointer, so the exchange clears that pointer
    // before the memory goes. The release function must accept a record that is only partly
    // filled.
    release(std::exchange(record, nullptr));
    return QV_ERR_NO_MEMORY;
}

} // namespace

qv_status qv_dvs2_allocate_statistics(const qv_dvs2_grid_desc* grid, qv_dvs2_stat_planes** planes)
{
    if (!grid || !planes)
        return QV_ERR_ARGUMENT;
    // Written through to the caller at once, so a failed allocation leaves null there.
    qv_dvs2_stat_planes*& record = *planes = allocate<qv_dvs2_stat_planes>(1);
    if (!record)
        return QV_ERR_NO_MEMORY;
    // Widened first, so that the product is formed in 64 bits and a huge grid is refused by
    // allocate instead of wrapping to a small one.
    const std::uint64_t cells = std::uint64_t{grid->row_stride} * grid->stored_rows;
    // One block serves both directions: four vertical planes, then four horizontal ones. If it is
    // missing, the record stays zeroed and can still be released.
    auto* block = allocate<std::int32_t>(cells, 2 * kPlanes);
    if (block)
        *record = {.grid = *grid,
                   .horizontal = planesIn<qv_dvs2_response_planes>(block + kPlanes * cells, cells),
                   .vertical = planesIn<qv_dvs2_response_planes>(block, cells)};
    return handOver(record, block != nullptr, qv_dvs2_free_statistics);
}

qv_status qv_dvs2_free_statistics(qv_dvs2_stat_planes* planes)
{
    if (!planes)
        return QV_ERR_ARGUMENT;
    // The first vertical plane is the start of the block that holds all eight planes. The
    // horizontal pointers lie inside it and must not be freed separately.
    std::free(planes->vertical.even_cosine);
    std::free(planes);
    return QV_OK;
}

qv_status qv_dvs2_allocate_coefficients(const qv_dvs2_grid_desc* grid, qv_dvs2_filter_coeffs** coefficients)
{
    if (!grid || !coefficients)
        return QV_ERR_ARGUMENT;
    qv_dvs2_filter_coeffs*& record = *coefficients = allocate<qv_dvs2_filter_coeffs>(1);
    if (!record)
        return QV_ERR_NO_MEMORY;
    *record = {.grid = *grid,
               .horizontal = allocateCoefficientPlanes(grid->horizontal_coefficients),
               .vertical = allocateCoefficientPlanes(grid->vertical_coefficients)};
    // A count of 0 still yields a block, so a null here means that an allocation failed. Each
    // direction has a block of its own, as their counts may differ.
    return handOver(record, record->horizontal.even_cosine && record->vertical.even_cosine, qv_dvs2_free_coefficients);
}

qv_status qv_dvs2_free_coefficients(qv_dvs2_filter_coeffs* coefficients)
{
    if (!coefficients)
        return QV_ERR_ARGUMENT;
    std::free(coefficients->horizontal.even_cosine);
    std::free(coefficients->vertical.even_cosine);
    std::free(coefficients);
    return QV_OK;
}

qv_status qv_dvs2_allocate_morph_table(const qv_dvs2_context* context, qv_dvs2_gdc_table** table)
{
    if (!context || !context->stream || !table)
        return QV_ERR_ARGUMENT;
    qv_dvs2_gdc_table*& record = *table = allocate<qv_dvs2_gdc_table>(1);
    if (!record)
        return QV_ERR_NO_MEMORY;
    // The sizes are settled when the stream is built, so a table can be allocated before any grid
    // has been computed. It fits the grids of this stream's setup.
    const Extent luma = context->stream->morphGrid().luma().size;
    const Extent chroma = context->stream->morphGrid().chroma().size;
    *record = {.width_y = static_cast<std::uint32_t>(luma.columns),
               .height_y = static_cast<std::uint32_t>(luma.rows),
               .width_uv = static_cast<std::uint32_t>(chroma.columns),
               .height_uv = static_cast<std::uint32_t>(chroma.rows),
               .xcoords_y = allocate<std::uint32_t>(luma.count()),
               .ycoords_y = allocate<std::uint32_t>(luma.count()),
               .xcoords_uv = allocate<std::uint32_t>(chroma.count()),
               .ycoords_uv = allocate<std::uint32_t>(chroma.count())};
    const bool isComplete = record->xcoords_y && record->ycoords_y && record->xcoords_uv && record->ycoords_uv;
    return handOver(record, isComplete, qv_dvs2_free_morph_table);
}

qv_status qv_dvs2_free_morph_table(qv_dvs2_gdc_table* table)
{
    if (!table)
        return QV_ERR_ARGUMENT;
    // The four arrays are separate allocations. Freeing null does nothing, so a table left
    // incomplete by a failed allocation can also end here.
    for (std::uint32_t* coordinates : {table->xcoords_y, table->ycoords_y, table->xcoords_uv, table->ycoords_uv})
        std::free(coordinates);
    std::free(table);
    return QV_OK;
}

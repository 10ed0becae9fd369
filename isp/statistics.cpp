/*
 * Reduces the ISP's raw sums per block to 8-bit colour cells and a pair of focus responses. The
 * constructor allocates for the largest grid, and convert refuses statistics that do not fit
 * before it writes anything. The two grids are views into the object's vectors, so the next
 * successful convert changes what they show.
 */
#include "isp/statistics.h"

#include "common/byte_reader.h"
#include "common/status.h"

#include <algorithm>

namespace qv::isp {
namespace {

/// Far more than any ISP has, and few enough that no size in bytes passes 32 bits.
constexpr std::uint64_t kMostCells = 1 << 24;
// Shifts of this size and up are refused, as shifting a 32-bit one that far is undefined.
constexpr int kSumBits = 32;

std::size_t checkedCellCount(std::uint32_t width, std::uint32_t height)
{
    // Multiplied in 64 bits, since 65536 x 65536 would wrap to 0 in 32 and pass the check.
    const std::uint64_t count = std::uint64_t{width} * height;
    if (count > kMostCells)
        throw Error(QV_ERR_NO_MEMORY);
    return static_cast<std::size_t>(count);
}

/// One shift takes a sum to the mean of its samples, and that to 8 bits.
qv_aiq_color_cell colourOf(const qv_isp_2_2_raw_cell& cell, int sumShift, int samplesLog2)
{
    // Half a unit is added to round to nearest. With 64 samples of 10 bits the shift is 8, and a
    // full sum of 65472 rounds up to 256, hence the cap at 255.
    const std::uint64_t half = (std::uint64_t{1} << sumShift) / 2;
    const auto mean = [&](int channel) {
        return static_cast<std::uint8_t>(std::min<std::uint64_t>((cell.sums[channel] + half) >> sumShift, 255));
    };
    const std::uint32_t samples = 1u << samplesLog2;
    // Samples missing from the count are taken as clipped. With 48 of 64 counted, 16 * 255 >> 6
    // gives 63. The cap on the count keeps the subtraction from wrapping.
    const std::uint64_t clipped = samples - std::min(cell.count, samples);
    return {mean(0), mean(1), mean(2), mean(3), static_cast<std::uint8_t>(clipped * 255 >> samplesLog2)};
}

} // namespace

// The other two vectors take their size from cells_, which must therefore stay declared before
// them.
StatisticsGrids::StatisticsGrids(std::uint32_t maxWidth, std::uint32_t maxHeight)
    : cells_(checkedCellCount(maxWidth, maxHeight)), responsesA_(cells_.size()), responsesB_(cells_.size())
{
}

qv_status StatisticsGrids::convert(const qv_isp_2_2_raw_statistics& raw)
{
    const auto width = static_cast<std::uint16_t>(raw.width);
    const auto height = static_cast<std::uint16_t>(raw.height);
    const std::size_t count = std::size_t{width} * height;
    // An empty grid is accepted even without cells.
    if (count > cells_.size() || (count > 0 && !raw.cells))
        return QV_ERR_DATA;

    const int samplesLog2 = 2 * static_cast<std::uint8_t>(raw.block_shift);
    // Computed in 64 bits so that a huge depth reaches the range check below unwrapped. A depth of
    // 10 and blocks of 8 x 8 give 10 - 8 + 6 = 8.
    const std::int64_t sumShift = std::int64_t{raw.sum_depth} - 8 + samplesLog2;
    if (samplesLog2 >= kSumBits || sumShift < 0 || sumShift >= kSumBits)
        return QV_ERR_DATA;

    const auto blockSize = static_cast<std::uint16_t>(raw.block_size);
    colour_ = {cells_.data(), width, height};
    focus_ = {width, height, blockSize, blockSize, responsesA_.data(), responsesB_.data()};

    ByteReader reader(bytesAt(raw.cells, count * sizeof(qv_isp_2_2_raw_cell)));
    for (std::size_t i = 0; i < count; ++i) {
        const auto cell = reader.read<qv_isp_2_2_raw_cell>();
        cells_[i] = colourOf(cell, static_cast<int>(sumShift), samplesLog2);
        responsesA_[i] = static_cast<std::int32_t>(cell.focus_a);
        responsesB_[i] = static_cast<std::int32_t>(cell.focus_b);
    }
    return QV_OK;
}

} // namespace qv::isp

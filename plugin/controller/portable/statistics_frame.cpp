#include "plugin/controller/portable/statistics_frame.h"

namespace qv::plugin {
namespace {

constexpr std::uint64_t kMostCells = 512 * 512;
/// The driver appends data of its own to the cells.
constexpr std::size_t kRoomPerCell = sizeof(qv_isp_2_2_raw_cell) + 16;

} // namespace

std::optional<std::size_t> statisticsBufferSize(const ADVCI_STATISTICS_INFO& info)
{
    if (info.largestGrid.area() > kMostCells)
        return std::nullopt;
    return static_cast<std::size_t>(info.largestGrid.area()) * kRoomPerCell + sizeof(ADVCI_STATISTICS_BUFFER);
}

std::optional<StatisticsFrame> decodeStatistics(Bytes bytes, const ADVCI_STATISTICS_INFO& info)
{
    ByteReader reader(bytes);
    const auto head = reader.read<ADVCI_STATISTICS_BUFFER>();
    reader.require(head.cellOffset >= sizeof head);
    reader.require(info.grid.area() != 0 && info.grid.width <= UINT16_MAX && info.grid.height <= UINT16_MAX);
    const Bytes cells = reader.seek(head.cellOffset).bytes(info.grid.area() * sizeof(qv_isp_2_2_raw_cell));
    if (!reader.ok())
        return std::nullopt;

    return StatisticsFrame{
        .timeUs = head.timeStamp / 10,
        .flashState = visibleFlashState(head.flashState),
        .raw = {.driver_words = {info.passedOn[0], info.passedOn[1], info.passedOn[2]},
                .width = info.grid.width,
                .height = info.grid.height,
                .max_width = info.largestGrid.width,
                .max_height = info.largestGrid.height,
                .block_size = info.blockSize,
                .block_shift = info.blockShift,
                .sum_depth = info.bitDepth,
                .cells = cells.data(),
                .extra_data = cells.data() + cells.size()},
    };
}

} // namespace qv::plugin

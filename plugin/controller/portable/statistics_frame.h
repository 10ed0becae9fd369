// One frame's statistics as the driver lays them out, checked against the bytes that came.
#pragma once

#include "common/byte_reader.h"
#include "plugin/driver/portable/payloads.h"

#include <qv/isp.h>

#include <optional>

namespace qv::plugin {

struct StatisticsFrame {
    std::uint64_t timeUs;
    std::uint32_t flashState;      ///< QV_AIQ_FLASH_OFF to QV_AIQ_FLASH_MAIN
    qv_isp_2_2_raw_statistics raw; ///< points into the bytes
};

/// The bytes that the driver may need for one frame; nothing for a grid that no ISP has.
std::optional<std::size_t> statisticsBufferSize(const ADVCI_STATISTICS_INFO& info);

/// Nothing unless the head and every cell lie within `bytes`.
std::optional<StatisticsFrame> decodeStatistics(Bytes bytes, const ADVCI_STATISTICS_INFO& info);

/// The light that a frame sees in one of the 3A library's flash states: torch, pre-flash, main flash or none.
constexpr std::uint32_t visibleFlashState(std::uint32_t state)
{
    return state <= QV_AIQ_FLASH_MAIN ? state : std::uint32_t{QV_AIQ_FLASH_OFF};
}

} // namespace qv::plugin

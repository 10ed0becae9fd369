// The two messages that carry the ISP's parameters to the driver.
#pragma once

#include <qv/isp.h>

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace qv::plugin {

/// Every block but the shading table. It is kept from frame to frame, and a byte behind each block says whether the
/// block has changed, so that the driver programs no more than it must.
struct ADVCI_ISP_PARAMETERS {
    std::uint32_t flashState = 0;
    std::uint32_t forStill = 0;
    std::array<std::uint8_t, 8376> blocks{};

    /// Copies and marks the blocks that differ. `bitDepth` is that of the statistics.
    void take(const qv_isp_2_2_param_table& table, std::uint32_t bitDepth);
    /// While a light is in use, the driver wants the record with every frame.
    bool needsUpload() const;
    /// Call once the driver has the record: until then the marks stay, and the next upload makes up for a lost one.
    void clearMarks();
};
QV_PIN_SIZE(ADVCI_ISP_PARAMETERS, 8384);

/// Builds an ADVCI_SHADING_TABLE in `storage`, which is reused: six words, then the four planes.
std::span<std::uint8_t> packShadingTable(const qv_isp_2_2_lens_shading& shading, std::vector<std::uint8_t>& storage);

} // namespace qv::plugin

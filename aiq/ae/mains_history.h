// The recent mains decisions, kept from one start of the camera to the next: a camera seldom changes continent.
#pragma once

#include <qv/aiq.h>

#include <array>
#include <cstdint>

namespace qv::aiq::ae {

/// Stored as it is, as AE's block of the persistent data. Every bit pattern is a valid history.
struct MainsHistory {
    static constexpr std::uint32_t kLength = 30;

    std::uint32_t reserved1 = 0;
    std::uint32_t writeCount = 0;
    std::uint32_t majority = 0; ///< the QV_AIQ_FLICKER value that recent decisions favour
    std::uint32_t reserved2 = 0;
    std::array<std::uint8_t, kLength> decisions{};
    std::uint16_t reserved3 = 0;

    void add(std::uint32_t mains);
};
QV_PIN_SIZE(MainsHistory, 48);
QV_PIN_OFFSET(MainsHistory, decisions, 16);

constexpr bool isMains(std::uint32_t flickerMode)
{
    return flickerMode == QV_AIQ_FLICKER_50HZ || flickerMode == QV_AIQ_FLICKER_60HZ;
}

} // namespace qv::aiq::ae

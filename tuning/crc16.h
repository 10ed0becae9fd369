// CRC-16/ARC, which seals an NVM image.
#pragma once

#include "common/byte_reader.h"

#include <array>

namespace qv::tuning {

inline std::uint16_t crc16(Bytes data)
{
    static constexpr auto kTable = [] {
        constexpr std::uint16_t kReflectedPolynomial = 0xA001;
        std::array<std::uint16_t, 256> table{};
        for (std::uint16_t byte = 0; byte < table.size(); ++byte) {
            table[byte] = byte;
            for (int bit = 0; bit < 8; ++bit)
                table[byte] = (table[byte] >> 1) ^ ((table[byte] & 1) != 0 ? kReflectedPolynomial : 0);
        }
        return table;
    }();

    std::uint16_t crc = 0;
    for (const std::uint8_t byte : data)
        crc = (crc >> 8) ^ kTable[(crc ^ byte) & 0xFF];
    return crc;
}

} // namespace qv::tuning

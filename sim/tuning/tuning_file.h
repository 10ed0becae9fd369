// Writes a whole tuning file: a "CPFF" container round the libraries' AIQB blob and the driver's two parts.
#pragma once

#include "sim/tuning/container_writer.h"

namespace sim {

/// A setting that the plug-in passes on to the driver unread.
struct DriverPair {
    std::uint32_t key = 0;
    std::uint32_t value = 0;
};

/// An entry of the HAL part, or an element of one of its lists.
struct HalEntry {
    static constexpr std::uint32_t kFixedPoint = 0x08000000;
    static constexpr std::uint32_t kList = 0x40000000;
    static constexpr std::uint32_t kSkipped = 0x80000000;

    std::uint32_t key = 0;   ///< the type in the high half, the id in the low
    std::uint32_t value = 0; ///< of a list, the writer supplies it
    std::vector<HalEntry> elements;

    static HalEntry number(std::uint16_t id, float value) { return {id, std::bit_cast<std::uint32_t>(value)}; }

    static HalEntry fixed(std::uint16_t id, double value)
    {
        return {kFixedPoint | id, static_cast<std::uint32_t>(fixedPoint(value, 16))};
    }

    static HalEntry list(std::uint16_t id, std::vector<HalEntry> elements)
    {
        return {kList | id, 0, std::move(elements)};
    }
};

ByteVector writeDrvBlob(const std::vector<DriverPair>& pairs);
ByteVector writeHalBlob(const std::vector<HalEntry>& entries);

/// A part that is empty is left out.
ByteVector writeTuningFile(const ByteVector& aiqb, const ByteVector& drvBlob = {}, const ByteVector& halBlob = {});

} // namespace sim

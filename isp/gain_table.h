// Values that follow the sensor gain: the tuning lists them for a few gains, in any order, and a frame interpolates.
#pragma once

#include "common/numeric.h"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace qv::isp {

template <std::size_t Count>
struct GainTable {
    using Values = std::array<std::int32_t, Count>;

    struct Entry {
        std::uint16_t gainQ8 = 0;
        Values values{};
    };

    std::vector<Entry> entries;

    /// Nothing for an empty table. Beyond the table the nearest entry holds; among equal gains, the first.
    std::optional<Values> at(std::uint16_t gainQ8) const
    {
        const Entry* below = nullptr;
        const Entry* above = nullptr;
        for (const Entry& entry : entries) {
            if (entry.gainQ8 <= gainQ8 && (!below || entry.gainQ8 > below->gainQ8))
                below = &entry;
            if (entry.gainQ8 >= gainQ8 && (!above || entry.gainQ8 < above->gainQ8))
                above = &entry;
        }
        if (!below && !above)
            return std::nullopt;
        if (!below || !above || below == above)
            return (below ? below : above)->values;

        Values values{};
        for (std::size_t i = 0; i < Count; ++i) {
            const std::int64_t rise = std::int64_t{above->values[i] - below->values[i]} * (gainQ8 - below->gainQ8);
            const float value = static_cast<float>(below->values[i]) +
                                static_cast<float>(rise) / static_cast<float>(above->gainQ8 - below->gainQ8);
            values[i] = saturate<std::int32_t>(value > 0 ? value + 0.5f : value - 0.5f);
        }
        return values;
    }
};

} // namespace qv::isp

// A reader of makernotes that shares nothing with the one that writes them.
#pragma once

#include "sim/windows/driver/protocol.h"

#include <gtest/gtest.h>

#include <map>
#include <numeric>

namespace sim {

inline constexpr std::size_t kMakernoteChecksumOffset = 20;

/// Expects tag, size and checksum to hold and the records to fill the rest. Gives their data by name.
inline std::map<std::uint16_t, ByteSpan> checkedMakernote(ByteSpan blob)
{
    constexpr std::size_t kHeadBytes = 24;
    constexpr std::size_t kRecordHeadBytes = 8;
    EXPECT_EQ(valueAt(blob, 0), valueAt(ByteWriter().text("MKNT").bytes(), 0));
    EXPECT_EQ(valueAt(blob, 4), blob.size());
    const std::uint32_t checksum = valueAt(blob, kMakernoteChecksumOffset);
    ByteSpan rest = blob.subspan(kHeadBytes);
    EXPECT_EQ(checksum, std::accumulate(rest.begin(), rest.end(), std::uint32_t{0}));

    std::map<std::uint16_t, ByteSpan> records;
    while (!rest.empty()) {
        const std::size_t size = valueAt(rest, 0);
        if (size < kRecordHeadBytes || size > rest.size())
            throw std::out_of_range("a record does not fit its makernote");
        records[valueAt<std::uint16_t>(rest, 6)] = rest.first(size).subspan(kRecordHeadBytes);
        rest = rest.subspan(size);
    }
    return records;
}

} // namespace sim

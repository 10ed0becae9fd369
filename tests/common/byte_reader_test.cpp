/*
 * Checks that ByteReader decodes unaligned fields, stays failed after an overrun, and compares a
 * count with the bytes left before it allocates.
 */
#include "common/byte_reader.h"
#include "tests/support/allocations.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

constexpr std::uint8_t kData[] = {0x01, 0x34, 0x12, 0xFE, 0xFF, 0xFF, 0xFF, 0x07};

TEST(ByteReader, ReadsUnalignedLittleEndianFields)
{
    ByteReader reader(kData);
    EXPECT_EQ(reader.u8(), 1);
    EXPECT_EQ(reader.u16(), 0x1234);
    EXPECT_EQ(reader.i32(), -2);
    EXPECT_EQ(reader.remaining(), 1u);
    EXPECT_TRUE(reader.ok());
}

TEST(ByteReader, StaysFailedAfterReadingPastTheEnd)
{
    ByteReader reader(kData);
    EXPECT_EQ(reader.seek(7).u16(), 0);
    // The byte at 0 is 1, so the 0 shows that seeking back does not clear the failure.
    EXPECT_EQ(reader.seek(0).u8(), 0);
    EXPECT_FALSE(reader.ok());
    EXPECT_FALSE(reader.slice(0).ok());
}

TEST(ByteReader, AllocatesOnlyForCountsThatTheDataBacks)
{
    std::vector<std::uint32_t> items;
    EXPECT_EQ(test::allocationsDuring([&] { items = ByteReader(kData).readVector<std::uint32_t>(2); }), 1u);
    // Three items need 12 bytes of the 8. The other two counts, times 4 bytes, wrap round to 4 in
    // 32 and in 64 bits, and would then seem to fit.
    for (const std::uint64_t count : {3ull, 0x40000001ull, 0x4000000000000001ull}) {
        ByteReader reader(kData);
        EXPECT_EQ(test::allocationsDuring([&] { items = reader.readVector<std::uint32_t>(count); }), 0u);
        EXPECT_FALSE(reader.ok());
    }
}

} // namespace
} // namespace qv

/*
 * Writes makernotes into stores of fixed size and reads them back as blobs, byte for byte or by
 * name. A record is a head of 8 bytes and its data, and goes to one of two sections chosen by a
 * bit in its name; qv_mkn_prepare() then makes a blob of the first section or of both. Many sizes
 * are chosen so that records fit to the last byte or miss by a little. Scrambled records need the
 * key they were added with.
 */
#include "tests/support/allocations.h"
#include "tests/tuning/support.h"

#include <gtest/gtest.h>

namespace qv::tuning {
namespace {

using namespace test;
using Words = std::vector<std::uint16_t>;

constexpr qv_mkn_dnid kSecond = QV_MKN_SECOND_SECTION;

/// Two 16-bit values named 5, and the signed byte -1 named 0x106.
sim::ByteVector handWrittenBlob()
{
    // 45 bytes: a head of 24, a record of 12 and one of 9. The checksum adds the single bytes of
    // the records, 31 + 272 = 303 = 0x12f.
    return hex("4d4b4e54 2d000000 02130913 02270114 01000000 2f010000"
               "0c000000 04000500 0201 0403"
               "09000000 01000601 ff");
}

// Gives both sections. Preparing with 0 gives the first alone.
qv_data_ref whole(const Store& store)
{
    return qv_mkn_prepare(store.get(), QV_MKN_SECOND_SECTION);
}

Words wordsIn(const qv_data_ref& blob, std::uint16_t name, const char* key = nullptr)
{
    return recordIn<std::uint16_t>(blob, QV_MKN_FMT_U16, name, key);
}

qv_status addWords(const Store& store, qv_mkn_dnid name, const Words& words, const char* key = nullptr)
{
    return qv_mkn_add_record(store.get(), QV_MKN_FMT_U16, name, words.data(), static_cast<std::uint32_t>(words.size()),
                             key);
}

TEST(Makernote, WritesAndReadsHandWrittenBytes)
{
    const Store store(qv_mkn_init(1, 64, 0));
    const std::int8_t minusOne = -1;
    EXPECT_EQ(addWords(store, 5, {1, 1}), QV_OK);
    EXPECT_EQ(qv_mkn_add_record(store.get(), QV_MKN_FMT_S8, 0x106, &minusOne, 1, nullptr), QV_OK);
    EXPECT_EQ(addWords(store, 5, {0x0102, 0x0304}), QV_OK); // over the first
    // While the store is disabled, adding succeeds but leaves nothing behind, as the comparison of
    // the bytes shows.
    qv_mkn_enable(store.get(), 0);
    EXPECT_EQ(addWords(store, 6, {1}), QV_OK);
    EXPECT_EQ(copyOf(qv_mkn_prepare(store.get(), 0)), handWrittenBlob());

    sim::ByteVector bytes = handWrittenBlob();
    const qv_data_ref blob = refTo(bytes);
    EXPECT_EQ(wordsIn(blob, 5), (Words{0x0102, 0x0304}));
    // Asks for 6 bytes of a record that has 4.
    qv_mkn_item_head tooLong{6, QV_MKN_FMT_U16, 0, 5};
    std::array<std::uint8_t, 6> out{};
    EXPECT_EQ(qv_mkn_get_record(&blob, nullptr, &tooLong, out.data()), QV_ERR_ARGUMENT);

    // The blob is checked before the request: the same bad request now reports the broken
    // checksum.
    bytes.back() ^= 1;
    EXPECT_EQ(qv_mkn_get_record(&blob, nullptr, &tooLong, out.data()), QV_ERR_DATA);

    // The other accepted checksum adds the 32-bit words of the whole blob, its own as zero and the
    // last filled up with zeros: 0x4142416d. The sum of the record's bytes would be 12.
    const sim::ByteVector withWordSum =
        hex("41414141 21000000 00000000 00000000 00000000 6d414241 09000000 01000100 01");
    const qv_data_ref older = refTo(withWordSum);
    EXPECT_TRUE(qv_mkn_is_valid(&older));

    // What remains is the head.
    qv_mkn_reset(store.get());
    EXPECT_EQ(qv_mkn_prepare(store.get(), 0).size, 24u);
}

TEST(Makernote, SectionsFillToTheirLastByteAndLoseNothing)
{
    for (std::uint32_t room = 0; room <= 9; ++room) {
        SCOPED_TRACE(room);
        // A record of two words takes 8 + 4 = 12 bytes, so the first section has room bytes left
        // after it. That is never enough for the 10 of a record of one word.
        const std::uint32_t size1 = 12 + room;
        const Store store(qv_mkn_init(0, size1, size1 + 22));
        EXPECT_EQ(addWords(store, 1, {1, 2}), QV_OK);
        EXPECT_EQ(addWords(store, 9, {1}), QV_ERR_NO_MEMORY);
        EXPECT_EQ(addWords(store, 2 | kSecond, {3, 4}), QV_OK);
        // A gap of 8 or 9 bytes can hold a record head and stays in the blob. A shorter one
        // cannot, and the second section follows directly.
        EXPECT_EQ(whole(store).size, 24 + (room >= 8 ? size1 : 12) + 12);
        // 22 - 12 = 10 bytes are left in the second section, too few for two words and exactly
        // enough for one.
        EXPECT_EQ(addWords(store, 3 | kSecond, {5, 6}), QV_ERR_NO_MEMORY);
        EXPECT_EQ(addWords(store, 3 | kSecond, {5}), QV_OK);

        EXPECT_EQ(wordsIn(whole(store), 1), (Words{1, 2}));
        EXPECT_EQ(wordsIn(whole(store), 2), (Words{3, 4}));
        EXPECT_EQ(wordsIn(whole(store), 3), (Words{5}));
        EXPECT_EQ(wordsIn(qv_mkn_prepare(store.get(), 0), 2), Words{});
    }

    const Store store(qv_mkn_init(0, 64, 0));
    const std::uint64_t value = 0;
    // 0x20000000 values of 8 bytes are 2^32 bytes, which would wrap to 0 in 32 bits and seem to
    // fit.
    EXPECT_EQ(qv_mkn_add_record(store.get(), QV_MKN_FMT_U64, 1, &value, 0x20000000, nullptr), QV_ERR_NO_MEMORY);
    EXPECT_EQ(qv_mkn_add_record(store.get(), QV_MKN_FMT_U8, 1, nullptr, 1, nullptr), QV_ERR_ARGUMENT);
    EXPECT_EQ(addWords(store, 1 | kSecond, {1}), QV_ERR_NO_MEMORY);
    EXPECT_EQ(qv_mkn_init(0, UINT32_MAX, 16), nullptr);
}

TEST(Makernote, ALibraryReplacesItsResizedRecordWithoutAllocating)
{
    const Store store(qv_mkn_init(0, 100, 200));
    const Makernote notes(store.get(), aiqMakernoteKey());
    const Words secret{1, 2, 3};
    for (const qv_mkn_dnid section : {0u, kSecond}) {
        // Without this the grid of the first section would still be found under the same name.
        qv_mkn_reset(store.get());
        for (std::uint16_t size = 1; size <= 30; ++size) {
            // Made outside the lambda, so that its own allocation is not counted.
            const Words grid(size, size);
            const auto frame = [&] {
                // The grid changes size in each round and the old one has to go: the last takes 68
                // bytes and the secret 14, which fit the section's 100 only if no earlier grid
                // remains.
                notes.replace(QV_MKN_FMT_U16, 1 | section, grid);
                notes.scrambled().add(QV_MKN_FMT_U16, 2 | section, secret);
            };
            ASSERT_EQ(allocationsDuring(frame), 0u);
            ASSERT_EQ(wordsIn(whole(store), 1), grid);
            ASSERT_EQ(wordsIn(whole(store), 2, aiqMakernoteKey()), secret);
        }
    }
    // Without the key, or with another, the record is found but its words are not the secret.
    EXPECT_NE(wordsIn(whole(store), 2), secret);
    EXPECT_NE(wordsIn(whole(store), 2, ispMakernoteKey()), secret);

    // A plain add keeps both sizes.
    notes.add(QV_MKN_FMT_U16, 3, secret);
    notes.add(QV_MKN_FMT_U16, 3, std::uint16_t{7});
    EXPECT_EQ(qv_mkn_prepare(store.get(), 0).size, 24u + 14 + 10);
}

TEST(Makernote, MergesConvertsAndSwaps)
{
    const Store source(qv_mkn_init(1, 40, 80));
    addWords(source, 1, {1, 2}, aiqMakernoteKey());
    addWords(source, 2 | kSecond, {3});
    const Store copy(qv_mkn_init(1, 40, 80));
    EXPECT_EQ(qv_mkn_merge(copy.get(), source.get()), QV_OK);
    // The scrambled record is carried over as it is, as merging takes no key.
    EXPECT_EQ(copyOf(whole(copy)), copyOf(whole(source)));
    const Store small(qv_mkn_init(1, 10, 20));
    // The first record needs 12 bytes and finds 10, the second needs just 10. A record that does
    // not fit is reported but does not keep the later ones out.
    EXPECT_EQ(qv_mkn_merge(small.get(), source.get()), QV_ERR_NO_MEMORY);
    EXPECT_EQ(wordsIn(whole(small), 2), Words{3});

    sim::ByteVector bytes = handWrittenBlob();
    const qv_data_ref blob = refTo(bytes);
    const Store converted(qv_mknt_to_mkn(&blob));
    EXPECT_EQ(copyOf(whole(converted)), bytes);
    // The converted store is full, so a record of another size finds no room, while one of the
    // same size goes over the old. The blob it came from does not change.
    EXPECT_EQ(addWords(converted, 5, {1}), QV_ERR_NO_MEMORY);
    EXPECT_EQ(addWords(converted, 5, {8, 9}), QV_OK);
    EXPECT_EQ(wordsIn(whole(converted), 5), (Words{8, 9}));

    // Words are swapped by the width of their format, so the single byte ff stays. The checksum
    // keeps its value, as a sum of bytes does not depend on their order.
    EXPECT_EQ(qv_mkn_change_endianness(&blob), QV_OK);
    EXPECT_EQ(bytes, hex("544e4b4d 0000002d 13091302 14012702 00000001 0000012f"
                         "0000000c 04000005 0102 0304"
                         "00000009 01000106 ff"));
    EXPECT_EQ(qv_mkn_change_endianness(&blob), QV_OK);
    EXPECT_EQ(bytes, handWrittenBlob());

    // A wrong tag, a size one byte too long, and a second record, at 24 + 12 = 36, shorter than
    // its head or longer than the 9 bytes left. The blob must be checked to its end before the
    // first byte is swapped, or the first record would already be changed.
    for (const auto& [offset, value] : {std::pair{0, 'X'}, {4, 46}, {36, 7}, {36, 10}}) {
        sim::ByteVector broken = handWrittenBlob();
        broken[offset] = value;
        const sim::ByteVector before = broken;
        const qv_data_ref ref = refTo(broken);
        EXPECT_EQ(qv_mkn_change_endianness(&ref), QV_ERR_DATA);
        EXPECT_EQ(broken, before);
    }
}

TEST(Makernote, PrintsByFormatAndName)
{
    const Store store(qv_mkn_init(0, 200, 0));
    const Makernote notes(store.get(), aiqMakernoteKey());
    notes.add(QV_MKN_FMT_S16, 1, std::array<std::int16_t, 2>{-2, 3});
    // Q8 counts in 1/256, so -384 is -1.5.
    notes.add(QV_MKN_FMT_Q8, 2, std::int16_t{-384});
    notes.add(QV_MKN_FMT_U64, 3, std::uint64_t{1} << 40);
    notes.scrambled().add(QV_MKN_FMT_TEXT, 7, std::string_view("v1"));
    const qv_data_ref blob = whole(store);
    const sim::ByteVector before = copyOf(blob);

    const auto printed = [&](const char* header, const char* enumName, qv_mkn_dnid name, bool raw, const char* key) {
        testing::internal::CaptureStdout();
        EXPECT_EQ(qv_mkn_print_record(&blob, header, enumName, name, raw, key), QV_OK);
        return testing::internal::GetCapturedStdout();
    };
    // BETA has no number and follows ALPHA as 2. The commas within comments must not count as the
    // end of a name.
    const char* header = "typedef enum { OLD = 1, } qv_mkn_dnid;\n"
                         "typedef enum { ALPHA = 1, // one, two\n BETA, /* , */ GAMMA = 7, } names;\n"
                         "void use(qv_mkn_dnid name);";
    // The wrong key leaves the scrambled text out of the list and is no error.
    EXPECT_EQ(printed(nullptr, nullptr, 0, false, ispMakernoteKey()), "1:  -2 3\n2:  -1.500000\n3:  1099511627776\n");
    EXPECT_EQ(printed(header, "names", 0, false, aiqMakernoteKey()),
              "ALPHA -2 3\nBETA -1.500000\nUnknown_3:  1099511627776\nGAMMA v1\n");
    // Without an enum name the names come from qv_mkn_dnid, where 1 is OLD.
    EXPECT_EQ(printed(header, nullptr, 1, false, nullptr), "OLD -2 3\n");
    // Raw output is the data alone, with neither a name nor a line end.
    EXPECT_EQ(printed(nullptr, nullptr, 7, true, aiqMakernoteKey()), "v1");
    // Descrambling for the printout must not write into the blob.
    EXPECT_EQ(copyOf(blob), before);
}

} // namespace
} // namespace qv::tuning

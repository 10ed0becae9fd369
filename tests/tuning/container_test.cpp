/*
 * Gives tuning containers to libtbd_check(), libtbd_find_record() and parseSections() and compares
 * their results and the exact text they print. Most cases start from one blob of 56 bytes, read
 * whole, then with one fault patched in, then cut short at each length. Lookups report to stdout
 * and faults to stderr, and the captures have to enclose the calls they belong to. The last case
 * nests containers, each part being a record of the outer one.
 */
#include "sim/tuning/sample_tuning.h"
#include "sim/tuning/tuning_file.h"
#include "tests/tuning/support.h"
#include "tuning/container.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace qv::tuning {
namespace {

using namespace test;

/// Records 2 (1280 x 960, 10 bits, RGGB) and 7 (ISO 80). The last word makes the checksum overflow.
sim::ByteVector handWrittenBlob()
{
    // A head of 24 bytes and two records of 16, at 24 and 40, all little-endian: 0005 is 0x0500,
    // or 1280. The checksum adds the blob's 32-bit words with its own taken as zero, which makes
    // 0x1361b4fbb, cut to 0x361b4fbb.
    return hex("41495142 38000000 00000000 00000000 00000000 bb4f1b36"
               "10000000 64000200 0005c003 0a000100"
               "10000000 64000700 50000000 000000f0");
}

// Also holds status and message together: silence must come with QV_OK, and a message with
// QV_ERR_DATA.
template <typename Call>
std::string errorOf(Call call)
{
    testing::internal::CaptureStderr();
    const qv_status status = call();
    const std::string message = testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, message.empty() ? QV_OK : QV_ERR_DATA);
    return message;
}

TEST(Container, ReadsHandWrittenBytes)
{
    const sim::ByteVector blob = handWrittenBlob();
    ASSERT_EQ(libtbd_check(blob, kTagAiqb), QV_OK);

    Bytes data;
    testing::internal::CaptureStdout();
    // Zero for class or format matches any, so this finds the first record. Its data is a view
    // into the blob, at 24 + 8 = 32.
    EXPECT_EQ(libtbd_find_record(blob, 0, 0, data), QV_OK);
    EXPECT_EQ(data.data(), &blob[32]);
    EXPECT_EQ(data.size(), 8u);
    // Class 7 exists, but not in format 99. Finding nothing is no error: the status is QV_OK and
    // the data null.
    EXPECT_EQ(libtbd_find_record(blob, 7, 99, data), QV_OK);
    EXPECT_EQ(data.data(), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "libtbd: Record read - size 0x00000010 0000000016 class 2 format 100\n"
              "libtbd: Record found - class 2 (0) format 100 (0)\n"
              "libtbd: Record read - size 0x00000010 0000000016 class 2 format 100\n"
              "libtbd: Record read - size 0x00000010 0000000016 class 7 format 100\n"
              "libtbd: Record not found!\n");

    const Characterisation cmc = decodeCharacterisation(parseSections(blob).get());
    ASSERT_TRUE(cmc.sensor);
    EXPECT_EQ(cmc.sensor->width, 1280);
    EXPECT_EQ(cmc.sensor->height, 960);
    EXPECT_EQ(cmc.sensor->bitDepth, 10);
    EXPECT_EQ(cmc.sensor->order, BayerOrder::Rggb);
    EXPECT_EQ(cmc.baseIso, 80);
}

TEST(Container, NamesEachFault)
{
    // The patch is laid over the blob at the offset, and an empty text expects success. A lookup
    // ignores tag and checksum, so it gets as far as a bad record where the check has already
    // stopped at the sum. The size fcffffff at 40 would wrap round to 36 in 32 bits and must not
    // pass for a fit.
    const struct {
        std::size_t offset;
        const char* patch;
        std::string check;
        std::string lookup;
    } cases[] = {
        {0, "42514941", "Data is in different endianness!", ""},
        {0, "43504646", "Data is not tagged properly!", ""},
        {4, "3c", "Not enough data given!", "Not enough data given!"},
        {4, "36", "Recorded size should be multiple of 4 bytes!", "Size of records should be multiple of 4 bytes!"},
        {4, "1c", "No records in the data!", "No records in the data!"},
        {24, "11", "Checksum doesn't match!", "Recorded size should be multiple of 4 bytes!"},
        {24, "04", "Checksum doesn't match!", "Invalid record!"},
        {24, "1c", "Checksum doesn't match!", "Invalid record!"}, // leaves half a head
        {40, "14", "Checksum doesn't match!", "Invalid record!"},
        {40, "fcffffff", "Checksum doesn't match!", "Invalid record!"},
    };
    const auto line = [](const std::string& reason) { return reason.empty() ? "" : "LIBTBD ERROR: " + reason + "\n"; };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.patch);
        sim::ByteVector blob = handWrittenBlob();
        std::ranges::copy(hex(c.patch), &blob[c.offset]);
        Bytes data;
        EXPECT_EQ(errorOf([&] { return libtbd_check(blob, kTagAiqb); }), line(c.check));
        EXPECT_EQ(errorOf([&] { return libtbd_find_record(blob, 7, 0, data); }), line(c.lookup));
        // Parsing refuses the blob even where a lookup still succeeds.
        EXPECT_FALSE(parseSections(blob));
    }

    const sim::ByteVector blob = handWrittenBlob();
    // One byte further on, the data is no longer aligned to its 32-bit words.
    EXPECT_EQ(errorOf([&] { return libtbd_check(Bytes(blob).subspan(1), kTagAiqb); }), line("Cannot access data!"));
    for (std::size_t size = 1; size < blob.size(); ++size) {
        // A copy of its own, so that the bytes cut off are not still there behind the end.
        const sim::ByteVector cut(blob.data(), blob.data() + size);
        EXPECT_EQ(errorOf([&] { return libtbd_check(cut, kTagAiqb); }), line("Not enough data given!"));
        EXPECT_FALSE(parseSections(cut));
    }
}

TEST(Container, SplitsAWholeTuningFile)
{
    const sim::ByteVector file =
        sim::writeTuningFile(sim::sampleTuning().aiqb(), sim::writeDrvBlob({{1, 2}}),
                             sim::writeHalBlob({sim::HalEntry::list(106, {sim::HalEntry::fixed(14, 1.5)})}));
    ASSERT_EQ(libtbd_check(file, kTagCpff), QV_OK);
    // Each part must pass as a container by itself, with its own tag, size and checksum, at the
    // place where it lies in the file.
    for (const auto& [recordClass, tag] :
         {std::pair{kClassAiq, kTagAiqb}, {kClassDrv, kTagDrvb}, {kClassHal, kTagHalb}}) {
        Bytes part;
        EXPECT_EQ(libtbd_find_record(file, recordClass, 2, part), QV_OK);
        EXPECT_EQ(libtbd_check(part, tag), QV_OK);
    }
}

} // namespace
} // namespace qv::tuning

/*
 * Checks the NVM parser and writer against images written by hand and images built by the
 * simulator's Nvm. One test fixes the byte layout, one sends parsed content back through the
 * writer, and one spoils a sound image one fault at a time. Refusals go through expectRefusal,
 * which compares the code, the log line and the output pointer together.
 */
#include "sim/tuning/characterisation_records.h"
#include "tests/tuning/support.h"
#include "tuning/crc16.h"

#include <gtest/gtest.h>

namespace qv::tuning {
namespace {

using namespace test;

TEST(Nvm, ReadsHandWrittenBytes)
{
    // The check value of CRC-16/ARC, so that a wrong checksum shows here before any image is
    // parsed.
    EXPECT_EQ(crc16(bytesAt("123456789", 9)), 0xBB3D);

    // Values of two bytes are little-endian: 8801 is 0x0188 = 392, and f6ff is -10. The count 02
    // calls for two x bytes and then two y bytes, so 0x40 is light_x[1] and 0x50 is light_y[0].
    const NvmContent nvm = parseNvm(hex("01 01 01 07 0a  8801 c800 f6ff f401  02 3040 5060  00 00"
                                        "6400 6500 c800 c900 2c01 2d01 9001 9101  32da"));
    ASSERT_TRUE(nvm);
    EXPECT_EQ(nvm->reserved, 7);
    EXPECT_EQ(nvm->actuator_bits, 10);
    EXPECT_EQ((std::array<int, 4>{*nvm->focus_near, *nvm->focus_far, *nvm->focus_start, *nvm->focus_end}),
              (std::array{392, 200, -10, 500}));
    EXPECT_EQ(nvm->light_x[1], 0x40);
    EXPECT_EQ(nvm->light_y[0], 0x50);
    EXPECT_EQ(nvm->shading, nullptr);
    EXPECT_EQ(nvm->sensitivities[2][1], 301);

    // Ten bytes are enough when there are no focus entries, lights or grid; the pointers to those
    // parts are then null.
    const NvmContent smallest = parseNvm(hex("01 01 00 00 08 00 00 00 d36c"));
    ASSERT_TRUE(smallest);
    EXPECT_EQ(smallest->focus_near, nullptr);
    EXPECT_EQ(smallest->sensitivities[0], nullptr);
}

TEST(Nvm, WritesWhatItRead)
{
    sim::Nvm source = sim::sampleNvm(true);
    source.focus.push_back({300, 100, 100, 300});
    source.lights[1].gainBits = 7; // one byte a value, which leaves the next light's grids unaligned
    const sim::ByteVector image = source.image();
    const NvmContent content = parseNvm(image);
    ASSERT_TRUE(content);

    const NvmImage written(qv_nvm_binary_create(content.get()));
    ASSERT_TRUE(written);
    // The writer's output is longer than the source image, 2090 bytes here, with zeros after the
    // data. The parser accepts that tail.
    sim::ByteVector padded = image;
    padded.resize(8 * 2 + 10 * 5 + 2 * 4 * (4 * 9 * 7 + 1));
    EXPECT_EQ(copyOf(*written), padded);
    EXPECT_TRUE(parseNvm(padded));

    qv_nvm_content incomplete = *content;
    incomplete.light_y = nullptr;
    EXPECT_EQ(qv_nvm_binary_create(&incomplete), nullptr);
    EXPECT_EQ(qv_nvm_binary_create(nullptr), nullptr);
}

void expectRefusal(const sim::ByteVector& image, qv_nvm_code code, const std::string& reason)
{
    const qv_data_ref ref = refTo(image);
    qv_nvm_content stale{};
    // Starts out non-null, so the null seen at the end is the parser's own doing.
    qv_nvm_content* content = &stale;
    testing::internal::CaptureStderr();
    EXPECT_EQ(qv_nvm_parse(&ref, &content), code) << reason;
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "QV NVM: ERROR: NVM: " + reason + "\n");
    EXPECT_EQ(content, nullptr);
}

TEST(Nvm, NamesEachFault)
{
    using sim::Nvm;
    // The first case breaks two fields and expects only the version to be named, so the version
    // has to be checked before the bit depth.
    const struct {
        void (*spoil)(Nvm&);
        qv_nvm_code code;
        const char* reason;
    } cases[] = {
        {[](Nvm& n) { n.versionMinor = n.actuatorBits = 0; }, QV_NVM_ERR_VERSION, "Version!"},
        {[](Nvm& n) { n.focus.resize(4); }, QV_NVM_ERR_FOCUS, "Invalid AF orientation!"},
        {[](Nvm& n) { n.actuatorBits = 17; }, QV_NVM_ERR_FOCUS, "Invalid VMC register bit depth!"},
        {[](Nvm& n) {
             n.focus.push_back({200, 200, 0, 500});
         },
         QV_NVM_ERR_FOCUS, "Invalid AF calibration values!"},
        {[](Nvm& n) { n.focus[0].end = 300; }, QV_NVM_ERR_FOCUS, "Invalid AF calibration values!"},
        {[](Nvm& n) { n.gridWidth = 8; }, QV_NVM_ERR_SHADING, "Invalid LSC width!"},
        {[](Nvm& n) { n.gridHeight = 3; }, QV_NVM_ERR_SHADING, "Invalid LSC width!"},
        {[](Nvm& n) { n.lights[3].shadingGains[3].back() = 1; }, QV_NVM_ERR_SHADING, "Invalid LSC gains!"},
        {[](Nvm& n) { n.lights[0].sensitivities[0] = 51; }, QV_NVM_ERR_WHITE_BALANCE, "Invalid AWB sensitivities!"},
        {[](Nvm& n) { n.lights[3].sensitivities[3] = 972; }, QV_NVM_ERR_WHITE_BALANCE, "Invalid AWB sensitivities!"},
    };
    const Nvm sound = sim::sampleNvm();
    for (const auto& c : cases) {
        Nvm nvm = sound;
        c.spoil(nvm);
        expectRefusal(nvm.image(), c.code, c.reason);
    }

    sim::ByteVector image = sound.image();
    // Byte 3 is the reserved one, which holds 7 in the hand-written image without complaint, so it
    // is left to the CRC to notice the change.
    image[3] ^= 1;
    expectRefusal(image, QV_NVM_ERR_CRC, "CRC check failed!");
    // Ten bytes do for the smallest image, but the counts in this one call for more.
    for (const std::size_t size : {std::size_t{10}, std::size_t{20}, std::size_t{700}, image.size() - 1})
        expectRefusal({image.data(), image.data() + size}, QV_NVM_ERR_DATA, "Not enough input data!");
    EXPECT_FALSE(parseNvm(Bytes(image).first(9)));
}

} // namespace
} // namespace qv::tuning

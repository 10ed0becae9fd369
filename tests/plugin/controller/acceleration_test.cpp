// The acceleration table that an image pipe runs its ISP programs through, against the simulated driver.
#include "plugin/hdr/acceleration.h"

#include "sim/windows/device_source.h"
#include "sim/windows/driver/camera_driver.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace qv::plugin {
namespace {

// Each test gets an `acc` that was created and queried through the operations table. The scope is
// built from the driver and `ops` from the scope, so the order of the members matters; TearDown
// releases `acc` before any of them is destroyed.
class Acceleration : public testing::Test {
protected:
    void SetUp() override
    {
        acc = ops.create();
        ASSERT_NE(acc, nullptr);
        ASSERT_EQ(ops.query(acc), 0);
    }

    void TearDown() override
    {
        // TearDown also runs after a failed SetUp, when `acc` may be null.
        if (acc) {
            EXPECT_EQ(ops.release(acc), 0);
        }
    }

    /// The program's bytes, when the loader gave a record.
    std::optional<std::string> load(const char* path)
    {
        std::uint32_t length = 0;
        void* record = ops.load_program_file(acc, path, &length);
        if (!record)
            return std::nullopt;
        const auto* words = static_cast<const std::uint32_t*>(record);
        // The record starts with two 32-bit words, the second being the program's byte count, and
        // the bytes follow at offset 8. The reported length is 12 more than the count: 27 for a
        // program of 15 bytes.
        std::string program(static_cast<const char*>(record) + 8, words[1]);
        EXPECT_EQ(length, words[1] + 12);
        std::free(record);
        return program;
    }

    sim::Platform platform;
    ComPtr<sim::CameraDriver> driver = sim::make<sim::CameraDriver>(sim::Identity{}, sim::Scene::chart());
    AccelerationScope scope{DriverChannel(*driver.Get())};
    const qv_ipf_acc_ops& ops = scope.operations();
    void* acc = nullptr;
};

TEST_F(Acceleration, AProgramFileIsLoadedWholeOrNotAtAll)
{
    const std::filesystem::path file = std::filesystem::temp_directory_path() / "acceleration_test_program.bin";
    // The explicit 15 keeps the embedded NUL and the text after it, which a plain C string would
    // cut off.
    const std::string program("deghost\0program", 15);
    // The temporary stream closes at the end of the statement, so the file is complete before it
    // is loaded.
    std::ofstream(file, std::ios::binary) << program;

    EXPECT_EQ(load(file.string().c_str()), program);
    EXPECT_EQ(load((file.string() + ".missing").c_str()), std::nullopt);
    EXPECT_EQ(load(nullptr), std::nullopt);
    std::filesystem::remove(file);
}

// The kernel's attribute files say that they hold a page, and give a few bytes.
TEST_F(Acceleration, AProgramFileThatReadsShortIsRefused)
{
    const char* shortFile = "Z:\\sys\\devices\\system\\cpu\\online";
    std::error_code error;
    const auto size = std::filesystem::file_size(shortFile, error);
    std::string content;
    std::getline(std::ifstream(shortFile, std::ios::binary), content, '\0');
    if (error || content.empty() || content.size() >= size)
        GTEST_SKIP() << shortFile << " does not read short here";

    EXPECT_EQ(load(shortFile), std::nullopt);
}

} // namespace
} // namespace qv::plugin

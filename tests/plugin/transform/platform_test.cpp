/*
 * Checks the plugin's Windows helpers: the folder where tuning files are looked for, when a dump
 * file is written or refused, and the HRESULT that each library status becomes.
 */
#include "plugin/platform/dump_file.h"
#include "plugin/platform/hresult.h"
#include "plugin/platform/module.h"
#include "sim/windows/host.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace qv::plugin {
namespace {

TEST(Platform, FindsTheTuningFolderUnderAnyModuleNameAndWritesDumpsWholeOrNotAtAll)
{
    char wow64[MAX_PATH] = {};
    // GetSystemWow64DirectoryA returns 0 on 32-bit Windows, where sim::programFolder() is expected
    // instead.
    const std::string expected = GetSystemWow64DirectoryA(wow64, MAX_PATH)
                                     ? std::string(wow64) + '\\'
                                     : std::filesystem::path(sim::programFolder()).string();
    EXPECT_EQ(tuningFolder(), expected);

    const std::filesystem::path dump = std::filesystem::temp_directory_path() / "platform_test.dump";
    EXPECT_EQ(WriteHdrDumpFile(dump.c_str(), "frame", 0), E_INVALIDARG);
    EXPECT_FALSE(exists(dump));
    // The dump does not exist yet, so a path below it has no parent folder.
    EXPECT_EQ(WriteHdrDumpFile((dump / "below").c_str(), "frame", 5), HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND));
    ASSERT_EQ(WriteHdrDumpFile(dump.c_str(), "frame", 5), S_OK);
    EXPECT_EQ(file_size(dump), 5u);
    // Otherwise the next run would fail at the exists check above.
    remove(dump);
}

TEST(Platform, EachLibraryStatusHasItsHresult)
{
    // Codes are matched whole: two of them joined by OR are as unknown as 1 or -4.
    constexpr struct {
        std::int32_t status;
        HRESULT result;
    } kCases[] = {
        {QV_OK, S_OK},
        {QV_ERR_GENERAL, E_FAIL},
        {QV_ERR_NO_MEMORY, E_OUTOFMEMORY},
        {QV_ERR_DATA, static_cast<HRESULT>(0x80040108)},
        {QV_ERR_NOT_READY, static_cast<HRESULT>(0x80040110)},
        {QV_ERR_ARGUMENT, E_INVALIDARG},
        {1, E_UNEXPECTED},
        {QV_ERR_DATA | QV_ERR_ARGUMENT, E_UNEXPECTED},
        {-4, E_UNEXPECTED},
    };
    for (const auto& [status, result] : kCases)
        EXPECT_EQ(qv_status_to_hresult(status), result) << "status " << status;
}

} // namespace
} // namespace qv::plugin

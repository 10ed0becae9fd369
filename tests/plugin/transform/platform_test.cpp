#include "plugin/platform/dump_file.h"
#include "plugin/platform/module.h"
#include "sim/windows/host.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace qv::plugin {
namespace {

TEST(Platform, FindsTheTuningFolderUnderAnyModuleNameAndWritesDumpsWholeOrNotAtAll)
{
    char wow64[MAX_PATH] = {};
    const std::string expected = GetSystemWow64DirectoryA(wow64, MAX_PATH)
                                     ? std::string(wow64) + '\\'
                                     : std::filesystem::path(sim::programFolder()).string();
    EXPECT_EQ(tuningFolder(), expected);

    const std::filesystem::path dump = std::filesystem::temp_directory_path() / "platform_test.dump";
    EXPECT_EQ(WriteHdrDumpFile(dump.c_str(), "frame", 0), E_INVALIDARG);
    EXPECT_FALSE(exists(dump));
    EXPECT_EQ(WriteHdrDumpFile((dump / "below").c_str(), "frame", 5), HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND));
    ASSERT_EQ(WriteHdrDumpFile(dump.c_str(), "frame", 5), S_OK);
    EXPECT_EQ(file_size(dump), 5u);
    remove(dump);
}

} // namespace
} // namespace qv::plugin

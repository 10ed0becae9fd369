#include "plugin/controller/cpf_store.h"

#include "plugin/platform/files.h"
#include "plugin/platform/handles.h"
#include "plugin/platform/module.h"
#include "plugin/platform/trace.h"
#include "sim/tuning/sample_tuning.h"
#include "sim/tuning/tuning_file.h"

#include <gtest/gtest.h>

#include <fstream>

namespace qv::plugin {
namespace {

TEST(CpfStore, AFailedLoadTracesTheFilesThatWereTried)
{
    std::string lastFailure;
    const TraceListener listener([&](TraceArea area, std::string_view line) {
        if (area == TraceArea::Failure)
            lastFailure = line;
    });
    const ADVCI_SENSOR_RECORD sensor{.identifier = makeGuid("{02C13994-06D4-4204-854A-BC5C1BD63509}"),
                                     .sensorName = {"Absent"},
                                     .moduleName = {"Module"}};
    EXPECT_EQ(CpfStore::LoadCpf(sensor), nullptr);
    EXPECT_NE(lastFailure.find("Absent_Module.cpf"), std::string::npos) << lastFailure;
    EXPECT_NE(lastFailure.find("IMX219_3BA825T2.cpf"), std::string::npos) << lastFailure;
}

/// Tuning files of this test's own, each with a key of its own (the file's identity and times, without the last
/// access), in the tuning folder. Damaging one keeps its size and write time, so only the container check notices.
class TuningFiles {
public:
    ~TuningFiles()
    {
        for (const std::string& name : names_)
            DeleteFileW(widen(tuningFolder() + name).c_str());
    }

    std::string add()
    {
        static const sim::ByteVector kFile = sim::writeTuningFile(sim::sampleTuning().aiqb());
        // Tests run side by side in processes of their own, over one tuning folder.
        names_.push_back("cache_test_" + std::to_string(GetCurrentProcessId()) + "_" + std::to_string(names_.size()) +
                         ".cpf");
        std::ofstream(tuningFolder() + names_.back(), std::ios::binary)
            .write(reinterpret_cast<const char*>(kFile.data()), static_cast<std::streamsize>(kFile.size()));
        return names_.back();
    }

    /// Only the container's checksum guards the last bytes.
    static void damage(const std::string& name)
    {
        const UniqueHandle file =
            ownFile(CreateFileW(widen(tuningFolder() + name).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        ASSERT_TRUE(file);
        FILETIME written{};
        ASSERT_TRUE(GetFileTime(file.get(), nullptr, nullptr, &written));
        LARGE_INTEGER size{};
        ASSERT_TRUE(GetFileSizeEx(file.get(), &size));
        ASSERT_NE(SetFilePointer(file.get(), static_cast<LONG>(size.QuadPart - 4), nullptr, FILE_BEGIN),
                  INVALID_SET_FILE_POINTER);
        std::uint8_t byte = 0;
        DWORD moved = 0;
        ASSERT_TRUE(ReadFile(file.get(), &byte, 1, &moved, nullptr) && moved == 1);
        byte ^= 0x10;
        ASSERT_NE(SetFilePointer(file.get(), -1, nullptr, FILE_CURRENT), INVALID_SET_FILE_POINTER);
        ASSERT_TRUE(WriteFile(file.get(), &byte, 1, &moved, nullptr) && moved == 1);
        ASSERT_TRUE(SetFileTime(file.get(), nullptr, nullptr, &written));
    }

    /// A new write time, and the same bytes.
    static void touch(const std::string& name)
    {
        const UniqueHandle file = ownFile(CreateFileW(widen(tuningFolder() + name).c_str(), FILE_WRITE_ATTRIBUTES, 0,
                                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        ASSERT_TRUE(file);
        FILETIME written{};
        ASSERT_TRUE(GetFileTime(file.get(), nullptr, nullptr, &written));
        written.dwHighDateTime += 1;
        ASSERT_TRUE(SetFileTime(file.get(), nullptr, nullptr, &written));
    }

    /// Whether a damaged file is taken for one that passed before.
    static bool isListed(const std::string& name) { return CpfStore::LoadFromTuningFolder(name) != nullptr; }

private:
    std::vector<std::string> names_;
};

TEST(CpfStore, RemembersElevenFilesAndForgetsThemAllOnTheTwelfth)
{
    TuningFiles files;
    const std::string first = files.add();
    ASSERT_NE(CpfStore::LoadFromTuningFolder(first), nullptr);
    TuningFiles::damage(first);
    ASSERT_TRUE(TuningFiles::isListed(first));

    // Other tests of this process may have listed files already: load new ones until the first is forgotten. The one
    // that made the list forget is then the only one on it.
    std::string newest;
    for (int loaded = 0; loaded < 11 && TuningFiles::isListed(first); ++loaded) {
        newest = files.add();
        ASSERT_NE(CpfStore::LoadFromTuningFolder(newest), nullptr);
    }
    ASSERT_FALSE(TuningFiles::isListed(first)) << "eleven more files did not push it out";
    EXPECT_EQ(CpfStore::LoadFromTuningFolder(first), nullptr) << "a damaged file that is not listed fails, and so";
    EXPECT_EQ(CpfStore::LoadFromTuningFolder(first), nullptr) << "never becomes listed";

    std::vector<std::string> eleven = {newest};
    while (eleven.size() < 11) {
        eleven.push_back(files.add());
        ASSERT_NE(CpfStore::LoadFromTuningFolder(eleven.back()), nullptr);
    }
    for (const std::string& name : eleven)
        TuningFiles::damage(name);
    for (const std::string& name : eleven)
        EXPECT_TRUE(TuningFiles::isListed(name)) << name;

    const std::string twelfth = files.add();
    ASSERT_NE(CpfStore::LoadFromTuningFolder(twelfth), nullptr);
    TuningFiles::damage(twelfth);
    EXPECT_TRUE(TuningFiles::isListed(twelfth));
    for (const std::string& name : eleven)
        EXPECT_FALSE(TuningFiles::isListed(name)) << name;
}

TEST(CpfStore, ATouchedFileIsANewOne)
{
    TuningFiles files;
    const std::string name = files.add();
    ASSERT_NE(CpfStore::LoadFromTuningFolder(name), nullptr);
    TuningFiles::damage(name);
    EXPECT_TRUE(TuningFiles::isListed(name));
    TuningFiles::touch(name);
    EXPECT_FALSE(TuningFiles::isListed(name));
}

} // namespace
} // namespace qv::plugin

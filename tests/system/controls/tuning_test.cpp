// What a tuning tool does with a camera.
#include "tests/system/controls/client.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace qv::test {
namespace {

namespace fs = std::filesystem;
using sim::ByteVector;
using sim::ByteWriter;
using sim::CameraRig;
using sim::Op;
using sim::valueAt;

// The switch calls and GetDumpPath take separate sets of keys: a path key given to a switch call,
// or a switch key given to GetDumpPath, is answered with E_INVALIDARG.
const GUID kDumpMakernote = sim::guid(L"{90ACFF1F-D0A4-4B32-A25D-2E6472629072}");
const GUID kLongFocus = sim::guid(L"{B5B122B1-3D5C-419B-9CF4-D24926AB92AC}");
const GUID kReserved = sim::guid(L"{CFC80E54-10B2-482D-A605-5056991B2BCE}");
const GUID kDumpRaw = sim::guid(L"{7F7579BD-59CA-4869-8107-528BFC6A6B8E}");
const GUID kParameterAdaptor = sim::guid(L"{2BD36342-D66A-4587-A0D2-DAA5B3DDFC08}");
const GUID kToneEnhancement = sim::guid(L"{7AF4C148-5B22-4636-B997-1245153D016B}");
const GUID kRawPath = sim::guid(L"{C46E8A98-F2B4-4211-BCE9-3F7CE85C94DE}");
const GUID kMakernotePath = sim::guid(L"{17ACB694-EC80-4BE5-9846-79F98A917AFB}");

/// Two sensors of the plug-in's table. Only these tests use them, and only the first has its file.
const GUID kSensorWithFile = sim::guid(L"{0F35712A-70BD-494D-9CCD-5E2DAC09CBC8}");
// Goes into the record that retune() sends, so the tuning that test loads can't have come from a
// file of this sensor's own.
const GUID kSensorWithoutFile = sim::guid(L"{A8436D61-43E2-49A7-91DB-E49AB62AE735}");
constexpr const char* kFileOfSensor = "AR0543_3BA505N2.cpf";

// Ties a file on disk to a scope, so a test that stops at a failed assertion still leaves nothing
// behind.
class TemporaryFile {
public:
    TemporaryFile(fs::path path, const ByteVector& bytes) : path_(std::move(path))
    {
        // The parameter has been moved from by now, so the body has to use path_. The stream is a
        // temporary: it is flushed and closed at the end of this statement, before anyone else
        // opens the file. Empty bytes still create an empty file.
        std::ofstream(path_, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::ssize(bytes));
    }
    ~TemporaryFile() { DeleteFileW(path_.c_str()); }

    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

/// An empty current folder, for as long as it lives.
class ScratchFolder {
public:
    // The members are initialised before this body runs, so before_ already holds the old folder
    // when the current one changes.
    ScratchFolder()
    {
        fs::create_directory(path_);
        fs::current_path(path_);
    }

    // Steps out of the folder first, because Windows does not remove a folder that is a process's
    // current one. The overloads with an error code keep the destructor from throwing.
    ~ScratchFolder()
    {
        std::error_code ignored;
        fs::current_path(before_, ignored);
        fs::remove_all(path_, ignored);
    }

    // Counts the direct entries only; the default-made iterator serves as the end.
    std::ptrdiff_t fileCount() const { return std::distance(fs::directory_iterator(path_), {}); }

private:
    fs::path before_ = fs::current_path();
    // The process id keeps test programs that run at the same time out of each other's folder.
    fs::path path_ = fs::temp_directory_path() / ("dumps-" + std::to_string(GetCurrentProcessId()));
};

// Swaps the last part of the DLL's path for the name, which gives the place where these tests lay
// out tuning files.
fs::path besideDll(const std::string& name)
{
    return fs::path(sim::dllWithStandIns()).replace_filename(name);
}

// A missing file reads as empty. The error must be checked before the size is used, since
// file_size reports failure as the largest possible number.
ByteVector contentOf(const fs::path& path)
{
    std::error_code missing;
    const auto size = fs::file_size(path, missing);
    ByteVector bytes(missing ? 0 : static_cast<std::size_t>(size));
    std::ifstream(path, std::ios::binary).read(reinterpret_cast<char*>(bytes.data()), std::ssize(bytes));
    return bytes;
}

// Passed both ways: the caller states how much room it has, and a call with no room writes back
// the size that it needs.
struct Buffer {
    std::uint8_t* data = nullptr;
    std::uint32_t size = 0;
};

/// Asks for the size and then for the bytes, and tries the wrong ways in between.
template <typename... FrameSize>
ByteVector fetchMakernote(const CameraRig& rig, Tool method, FrameSize... frameSize)
{
    Buffer buffer;
    EXPECT_EQ(invoke(rig, method, nullptr, frameSize...), E_POINTER);
    // With neither data nor size the call fails but fills in buffer.size. The next call therefore
    // has the right size and still no data, which is a different error.
    EXPECT_EQ(invoke(rig, method, &buffer, frameSize...), E_OUTOFMEMORY);
    EXPECT_EQ(invoke(rig, method, &buffer, frameSize...), E_INVALIDARG);

    // One byte more than needed, so that the size claimed by tooLarge is backed by real memory.
    // That size is refused too: it has to match exactly. The spare byte is dropped again once the
    // fetch has succeeded.
    ByteVector bytes(buffer.size + 1);
    Buffer tooLarge{bytes.data(), buffer.size + 1};
    EXPECT_EQ(invoke(rig, method, &tooLarge, frameSize...), E_INVALIDARG);
    buffer.data = bytes.data();
    EXPECT_EQ(invoke(rig, method, &buffer, frameSize...), S_OK);
    bytes.pop_back();

    EXPECT_EQ(valueAt(bytes, 0), valueAt(ByteWriter().text("MKNT").bytes(), 0));
    // The word after the four letters holds the length of the whole blob, head included.
    EXPECT_EQ(valueAt(bytes, 4), bytes.size());
    return bytes;
}

// Builds the complete record, 8 bytes of head and 36 of content, and looks for it byte for byte,
// so the gaps that at() skips over must match as well. With a padding of 24 the record has 48 at
// offset 30 and 24 at offset 36.
bool describesRawFrame(const ByteVector& makernote, int width, int height, int padding)
{
    ByteWriter record;
    record.u32(8 + 36).u8(2).u8(0).u16(0x100);
    record.u32s({0x0A100000, width, height}).at(8 + 22).u16(2 * padding).at(8 + 28).u16(padding).at(8 + 36);
    return !std::ranges::search(makernote, record.bytes()).empty();
}

/// Empty when there is no dump.
std::wstring dumpPath(const CameraRig& rig, const GUID& key)
{
    BSTR path = nullptr;
    const HRESULT result = invoke(rig, Tool::GetDumpPath, &key, &path);
    // The two outputs must agree: a path comes with S_OK, and no path with E_FAIL.
    EXPECT_EQ(result, path ? S_OK : E_FAIL);
    // The text is copied before the string is freed. A null pointer must not reach the wstring
    // constructor, whereas SysFreeString accepts one.
    std::wstring name(path ? path : L"");
    SysFreeString(path);
    return name;
}

TEST(TuningTool, ReadsTheCameraAndSetsItsSwitches)
{
    CameraRig rig(smallCamera());
    // Folds value and error into one number. Failure codes are negative, so they can't be mistaken
    // for a switch that reads 0 or 1, and the initial -1 would show that nothing was written.
    const auto switchOf = [&](const GUID& key) {
        std::int32_t on = -1;
        const HRESULT result = invoke(rig, Tool::GetTuningSwitch, &key, &on);
        return result == S_OK ? on : result;
    };
    for (const GUID* key : {&kDumpMakernote, &kLongFocus, &kReserved, &kDumpRaw}) {
        EXPECT_EQ(switchOf(*key), 0);
        // 256 has a zero low byte, so a switch that kept just that byte would read back as 0. The
        // reserved key reports E_NOTIMPL and yet reads back as 1 afterwards.
        EXPECT_EQ(invoke(rig, Tool::SetTuningSwitch, key, 256), key == &kReserved ? E_NOTIMPL : S_OK);
        EXPECT_EQ(switchOf(*key), 1);
    }
    EXPECT_EQ(switchOf(kRawPath), E_INVALIDARG);
    EXPECT_EQ(invoke(rig, Tool::SetTuningSwitch, &kRawPath, 1), E_INVALIDARG);
    EXPECT_EQ(invoke(rig, Tool::GetTuningSwitch, &kDumpRaw, nullptr), E_POINTER);

    rig.start();
    rig.step(3);
    EXPECT_EQ(switchOf(kToneEnhancement), 1);
    EXPECT_EQ(switchOf(kParameterAdaptor), 1);
    // Shows that uploads do happen while the adaptor is on; without this the empty log after
    // switching it off would prove nothing.
    EXPECT_FALSE(rig.driver().calls(Op::UploadParameters).empty());
    EXPECT_EQ(invoke(rig, Tool::SetTuningSwitch, &kParameterAdaptor, 0), S_OK);
    // Drops the uploads made so far, so that the check below sees the second start alone.
    rig.driver().clearLog();
    rig.start();
    rig.step();
    EXPECT_TRUE(rig.driver().calls(Op::UploadParameters).empty());

    ByteVector sensor(160);
    const sim::Identity& identity = rig.driver().identity;
    ByteWriter expected;
    // The record is 160 bytes: the id at 0, the sensor's name at 16, the module's at 32 and the
    // camera's at 96.
    expected.append(sim::bytesOf(identity.sensorId)).text("SIM5M").at(32).text(identity.moduleName);
    EXPECT_EQ(invoke(rig, Tool::GetSensorInfo, sensor.data()), S_OK);
    EXPECT_EQ(sensor, expected.at(96).text("Simulated camera").at(160).bytes());

    ByteVector registers(10);
    EXPECT_EQ(invoke(rig, Tool::GetSensorExposure, registers.data()), S_OK);
    // The answer must equal the first 10 bytes of the latest exposure that the driver received.
    EXPECT_TRUE(std::ranges::equal(registers, std::span(rig.driver().calls(Op::SetExposure).back().data).first(10)));

    EXPECT_LT(fetchMakernote(rig, Tool::GetMakernote).size(), 28000u);
    // A width of 1000 goes with a padding of 24, which makes 1024; a width of 1920 needs none.
    EXPECT_TRUE(describesRawFrame(fetchMakernote(rig, Tool::GetRawMakernote, 1000, 750), 1000, 750, 24));
    EXPECT_TRUE(describesRawFrame(fetchMakernote(rig, Tool::GetRawMakernote, 1920, 1080), 1920, 1080, 0));
    Buffer buffer;
    // The buffer pointer is valid here, but a frame width of 0 gets the same error as a null
    // pointer.
    EXPECT_EQ(invoke(rig, Tool::GetRawMakernote, &buffer, 0, 750), E_POINTER);
}

/// A module name that is too long fills the rest of the record, without a terminator.
HRESULT retune(const CameraRig& rig, std::string module, const wchar_t* nvmPath = nullptr)
{
    // Cuts a longer name and fills a shorter one with zeros. The name starts at 32, so the record
    // always comes to 160 bytes.
    module.resize(128);
    // The files that are found start with "SIM5M_", so the "Other" in this record is not what
    // forms their names.
    const ByteWriter record = ByteWriter().append(sim::bytesOf(kSensorWithoutFile)).text("Other").at(32).text(module);
    // A null path gives a null BSTR, which is how a retune without NVM data is requested. The
    // string remains the caller's to free.
    const BSTR path = SysAllocString(nvmPath);
    const HRESULT result = invoke(rig, Tool::Retune, path, record.bytes().data());
    SysFreeString(path);
    return result;
}

TEST(TuningTool, RetunesAndThenSuppliesCropAndExposure)
{
    using sim::HalEntry;
    CameraRig rig(smallCamera());
    const std::string module = "Retuned" + std::to_string(GetCurrentProcessId());
    // Exactly 128 characters, so the name fills its field and no zero follows it. Of these, 63 go
    // into the file name below.
    const std::string longModule = (module + std::string(128, 'x')).substr(0, 128);
    const ByteVector tuning = sim::writeTuningFile(
        sim::sampleTuning().aiqb(), sim::writeDrvBlob({{1, 2}}),
        sim::writeHalBlob({HalEntry::list(106, {HalEntry::number(14, 3), HalEntry::number(15, 4)})}));
    const TemporaryFile good(besideDll("SIM5M_" + longModule.substr(0, 63) + ".cpf"), tuning);
    // This file exists but carries 64 bytes of ones as its tuning, so it fails in the reading and
    // not in the finding.
    const TemporaryFile useless(besideDll("SIM5M_" + module + "-junk.cpf"), sim::writeTuningFile(ByteVector(64, 1)));
    // A perfectly usable file at the spot where "SIM5M_\..\" plus the module would lead. The last
    // two names in the loop must therefore be refused for their form, as a lookup that followed
    // them would succeed.
    const TemporaryFile stray(besideDll(module + ".cpf"), tuning);
    const TemporaryFile nvm(besideDll(module + ".nvm"), sim::sampleNvm().image());
    // AE's ring has its three slots from the first, so an exposure may be set before AE has given one.
    const ByteWriter early = ByteWriter().u32(30'000).f32(2).f32(1).f32(2).u32(200);
    EXPECT_EQ(invoke(rig, Tool::SetExposureOverride, early.bytes().data()), S_OK);
    rig.start();
    rig.step();

    // After each failure the libraries that ran before still serve.
    EXPECT_EQ(invoke(rig, Tool::Retune, nullptr, nullptr), E_POINTER);
    int brightness = 0;
    for (const std::string& refused : {module + "-missing", module + "-junk", "\\..\\" + module, "/../" + module}) {
        SCOPED_TRACE(refused);
        EXPECT_EQ(retune(rig, refused), E_FAIL);
        rig.driver().clearLog();
        // Each round asks for a new value, 10, 20, 30 and 40, so that there is a change to upload.
        rig.send(sim::request::procAmp(KSPROPERTY_VIDEOPROCAMP_BRIGHTNESS, brightness += 10));
        rig.step();
        EXPECT_EQ(rig.driver().calls(Op::UploadParameters).size(), 1u);
        fetchMakernote(rig, Tool::GetMakernote);
    }

    // An NVM file that can't be found does not make the retune fail.
    EXPECT_EQ(retune(rig, longModule, L"no such file"), S_OK);
    rig.driver().clearLog();
    EXPECT_EQ(retune(rig, longModule, nvm.path().c_str()), S_OK);
    std::vector<Op> sequence;
    for (const sim::Call& call : rig.driver().calls())
        sequence.push_back(call.op);
    // Fatal on a mismatch, since the next line indexes the first call.
    ASSERT_EQ(sequence, (std::vector{Op::SetConfig, Op::GetSettings}));
    // The 3 and 4 are the numbers stored under 14 and 15 in the HAL blob above, which shows that
    // the new file is in use.
    EXPECT_EQ(rig.driver().calls()[0].data, ByteWriter().u32s({1, 0, 3, 4, 0, 0}).bytes());

    const ByteWriter crop = ByteWriter().u16s({0, 0, 2000, 1600, 0xFFFF, 0xFFFF});
    // A null crop is E_FAIL, while a null exposure further down is E_POINTER.
    EXPECT_EQ(invoke(rig, Tool::SetSensorModeOverride, nullptr), E_FAIL);
    EXPECT_EQ(invoke(rig, Tool::SetSensorModeOverride, crop.bytes().data()), S_OK);
    rig.start();
    // Sets an exposure, runs one frame and returns five words of what was uploaded for it. The
    // last field follows the gain: 100 for a gain of 1, 1600 for 16. The words must differ between
    // the two, or the override has not reached the parameters.
    const auto uploadAtGain = [&](float gain) {
        const ByteWriter exposure = ByteWriter().u32(30'000).f32(gain).f32(1).f32(2).u32(std::lround(100 * gain));
        EXPECT_EQ(invoke(rig, Tool::SetExposureOverride, exposure.bytes().data()), S_OK);
        rig.step();
        constexpr std::size_t kNoiseFilter = 0x0F8;
        return valueAt<std::array<std::uint32_t, 5>>(rig.driver().imaging.lastUpload(), kNoiseFilter);
    };
    EXPECT_NE(uploadAtGain(1), uploadAtGain(16));
    EXPECT_EQ(invoke(rig, Tool::SetExposureOverride, nullptr), E_POINTER);

    // A preview takes the crop at half its size.
    const ByteVector shading = rig.driver().calls(Op::SetShading).back().data;
    EXPECT_EQ((valueAt<std::array<int, 2>>(shading, 4)), (std::array{1000, 800}));
    // The log reaches back to the clearing before the second retune, so it covers the start and
    // both frames.
    for (const Op unused : {Op::GetSensorMode, Op::SetExposure, Op::SetLens})
        EXPECT_TRUE(rig.driver().calls(unused).empty()) << sim::nameOf(unused);
}

TEST(TuningTool, GetsDumpsOfEachStill)
{
    const ScratchFolder folder;
    // The process id becomes part of the raw file's name, which keeps parallel runs from sharing a
    // file in the drivers folder.
    const auto frameNumber = static_cast<std::int32_t>(GetCurrentProcessId());
    // The last number doesn't fit in 32 bits, so the expected name also shows that it is printed
    // at full width.
    CameraRig rig(smallCamera({.rawDump = sim::RawDump{frameNumber, 1000, 750, 7, 5'000'000'000}}));
    const std::wstring rawName = L"SIM5M_" + std::to_wstring(frameNumber) + L"_1000x750_7_5000000000.raw";
    rig.start({.mode = sim::StreamMode::Continuous});
    rig.takeStill();
    // Both switches are still off, so this still must leave neither a file nor a path.
    EXPECT_EQ(folder.fileCount(), 0);
    EXPECT_EQ(dumpPath(rig, kMakernotePath), L"");
    BSTR path = nullptr;
    EXPECT_EQ(invoke(rig, Tool::GetDumpPath, &kDumpRaw, &path), E_INVALIDARG);

    invoke(rig, Tool::SetTuningSwitch, &kDumpRaw, 1);
    invoke(rig, Tool::SetTuningSwitch, &kDumpMakernote, 1);
    // The dump is read from here. The test creates the file itself and so needs the right to write
    // in this folder.
    const fs::path driversFile = L"c:\\windows\\system32\\drivers\\" + rawName;
    {
        const ByteVector pixels = ByteWriter().at(0x400000).text("beyond the first chunk").bytes();
        const TemporaryFile source(driversFile, pixels);
        // Sample times count units of 100 ns, ten to the microsecond.
        const std::uint64_t sampleTime = 10 * rig.takeStill().frame.timeUs;

        EXPECT_EQ(dumpPath(rig, kMakernotePath), L"SIM5M_1_" + std::to_wstring(sampleTime) + L"_makernote.bin");
        EXPECT_EQ(contentOf(dumpPath(rig, kMakernotePath)), fetchMakernote(rig, Tool::GetMakernote));
        EXPECT_EQ(dumpPath(rig, kRawPath), rawName);
        ByteVector expected = fetchMakernote(rig, Tool::GetRawMakernote, 1000, 750);
        expected.insert(expected.end(), pixels.begin(), pixels.end());
        // Compared inside EXPECT_TRUE, because EXPECT_EQ would try to print more than 4 MiB on a
        // mismatch.
        EXPECT_TRUE(contentOf(rawName) == expected);
    }

    // The block above has ended and deleted its source, so the same name can be laid out again,
    // now without content. An empty source yields no path, and the dump that the previous still
    // left under this name must be gone too.
    const TemporaryFile emptySource(driversFile, {});
    rig.takeStill();
    EXPECT_EQ(dumpPath(rig, kRawPath), L"");
    EXPECT_FALSE(fs::exists(rawName));
}

TEST(TuningTool, ASensorsNameCannotLeadADumpElsewhere)
{
    const ScratchFolder folder;
    sim::RigSetup setup = smallCamera({.sensorId = kSensorWithFile});
    // Moves the tuning out of the setup and into the sensor's own file, so the rig is built
    // without one. It must stay in place through the whole loop.
    const TemporaryFile tuning(besideDll(kFileOfSensor), std::exchange(setup.tuningFile, {}));
    // A step to the parent folder, a drive prefix, and 16 letters that fill the name's field up to
    // the module's name at 32. Each must be replaced by "Unknown".
    for (const char* name : {"..\\up", "c:drive", "SixteenLettersXY"}) {
        setup.identity.sensorName = name;
        CameraRig rig(setup);
        invoke(rig, Tool::SetTuningSwitch, &kDumpMakernote, 1);
        rig.start({.mode = sim::StreamMode::Continuous});
        rig.takeStill();
        EXPECT_TRUE(dumpPath(rig, kMakernotePath).starts_with(L"Unknown_0_")) << name;
    }
    // The dumps did land in the current folder.
    EXPECT_GT(folder.fileCount(), 0);
}

} // namespace
} // namespace qv::test

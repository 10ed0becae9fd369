// Where the DLL looks for its tuning file and its encoder. This program lies in a folder that holds neither.
#include "sim/windows/camera_rig.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace sim {
namespace {

namespace fs = std::filesystem;

/// The types that the image pin offers; nothing when the camera cannot be opened.
std::optional<std::vector<Format>> stillFormats(const PluginLibrary& dll, const Format& delivered)
{
    const auto driver = make<CameraDriver>(Identity{}, Scene());
    const auto source = make<DeviceSource>(driver.Get(), std::vector<Pin>{{kImagePin, {delivered}}});
    const ComPtr<IMFTransform> transform = dll.createTransform();
    source->connect(transform.Get(), 0);
    if (ComPtr<IMFMediaType> type; FAILED(transform->GetInputAvailableType(0, 0, &type)))
        return std::nullopt;
    return PinHost(transform, *source.Get(), 0).outputFormats();
}

TEST(Folders, ARenamedDllLooksBesideItselfAndNeverInTheCurrentFolder)
{
    const Platform platform;
    const fs::path built = fs::path(programFolder()).parent_path().parent_path();
    const fs::path root = fs::path(programFolder()) / "files";
    const fs::path current = root / "current";
    const fs::path installed = root / "ZarvelCameraPlugin.dll" / "installed"; // the usual name must not mislead it
    fs::remove_all(root);
    fs::create_directories(current);
    fs::create_directories(installed);
    fs::current_path(current);

    const fs::path tuning = "SIM5M_Sample.cpf";
    const fs::path encoder = "libjpegencoder.dll";
    const ByteVector bytes = writeTuningFile(sampleTuning().aiqb());
    std::ofstream(tuning, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::ssize(bytes));
    fs::copy_file(built / encoder, encoder);
    fs::copy_file(built / "ZarvelCameraPlugin.dll", installed / "Renamed.dll");
    const PluginLibrary dll(installed / "Renamed.dll");

    const Format nv12{MFVideoFormat_NV12, 64, 48};
    const Format jpeg{MFImageFormat_JPEG, 64, 48};
    EXPECT_FALSE(stillFormats(dll, nv12));
    fs::copy_file(tuning, installed / tuning);
    EXPECT_EQ(stillFormats(dll, nv12), std::vector{nv12});
    fs::copy_file(encoder, installed / encoder);
    EXPECT_EQ(stillFormats(dll, nv12), (std::vector{nv12, jpeg}));
    EXPECT_FALSE(GetModuleHandleW(encoder.c_str())) << "it goes with the last still output";
}

} // namespace
} // namespace sim

// Stills as other programs read them. CTest runs the first case, then djpeg and exiftool, then the other two, all in
// one folder.
#include "tests/system/loop/support.h"
#include "tests/system/stills/makernote.h"

#include <filesystem>
#include <fstream>
#include <iostream>

namespace sim {
namespace {

constexpr Size kSize{1920, 1080};
// Each row of luma is followed by 128 bytes that are not picture, so pitch and width cannot be
// mixed up unnoticed.
constexpr int kPitch = 2048;
/// By JPEG_QUALITY_LEVEL.
const std::string kNames[] = {"super_fine", "fine", "normal"};

void save(const std::string& path, ByteSpan bytes)
{
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::ssize(bytes));
}

ByteVector load(const std::string& path)
{
    // A missing file makes file_size() throw, which fails the case instead of comparing nothing.
    ByteVector bytes(std::filesystem::file_size(path));
    std::ifstream(path, std::ios::binary).read(reinterpret_cast<char*>(bytes.data()), std::ssize(bytes));
    return bytes;
}

/// Of a grey picture as djpeg writes it, in dB.
double psnr(const ByteVector& file, const ByteVector& luma)
{
    const std::string head = "P5\n" + std::to_string(kSize.width) + ' ' + std::to_string(kSize.height) + "\n255\n";
    // The head is 17 bytes, so a fitting file has 17 + 2073600. The sizes are compared first,
    // which keeps std::equal within the file. The 0 for a misfit fails the limits of the caller.
    if (file.size() != head.size() + luma.size() || !std::equal(head.begin(), head.end(), file.begin()))
        return 0;
    const std::uint8_t* decoded = &file[head.size()];
    // The sum can reach 2073600 * 255 * 255, about 1.3e11, which 32 bits do not hold.
    std::int64_t squares = 0;
    for (const int level : luma) {
        const int error = *decoded++ - level;
        squares += error * error;
    }
    // 35 dB is a mean square error of about 20.6, or 4.5 levels. Equal pictures divide by zero in
    // floating point and give infinity, which passes any lower limit.
    return 10 * std::log10(255.0 * 255 * static_cast<double>(luma.size()) / static_cast<double>(squares));
}

TEST(Stills, AreTaken)
{
    CameraRig rig({.still = kSize, .stillPitch = kPitch});
    rig.camera().light.lux = 150;
    rig.start();
    rig.step(40);
    const TakenStill still = rig.takeStill();
    const SensorRegisters& sensor = still.frame.registers;
    EXPECT_GT(sensor.gain(), 1.2) << "the base ISO would prove nothing";
    std::ofstream("sensor.txt") << sensor.exposureUs() / 1e6 << ' ' << module::kBaseIso * sensor.gain();
    // Only the luma is kept, as djpeg's grey output is compared with nothing else.
    save("luma.bin", ByteSpan(still.picture.bytes).first(kSize.width * kSize.height));
    save(kNames[JPEG_SUPER_FINE] + ".jpg", still.jpeg);

    // The same picture is encoded again at the other levels, so that size and fidelity differ by
    // the quality alone.
    for (const JPEG_QUALITY_LEVEL level : {JPEG_FINE, JPEG_NORMAL}) {
        ASSERT_EQ(rig.control()->SetJpegQuality(level), S_OK);
        const auto sample = rig.pin(CameraRig::kImage).pass(make2DSample(still.picture.bytes, kSize.width, kPitch));
        save(kNames[level] + ".jpg", bytesOf(sample.Get()));
    }
    expectCleanEnd(rig);
}

TEST(Stills, DjpegFindsThePictureAtEachQuality)
{
    const ByteVector luma = load("luma.bin");
    std::vector<double> fidelities;
    std::vector<std::uintmax_t> sizes;
    for (const std::string& name : kNames) {
        fidelities.push_back(psnr(load(name + ".pgm"), luma));
        sizes.push_back(std::filesystem::file_size(name + ".jpg"));
        std::cout << name << ": " << fidelities.back() << " dB in " << sizes.back() << " bytes\n";
    }
    EXPECT_GE(fidelities[JPEG_SUPER_FINE], 35);
    EXPECT_GE(fidelities[JPEG_NORMAL], 30);
    // Relies on the levels being consecutive, from the finest down, in the order of kNames.
    for (const int level : {JPEG_FINE, JPEG_NORMAL}) {
        EXPECT_LT(sizes[level], sizes[level - 1]);
        EXPECT_LT(fidelities[level], fidelities[level - 1]);
    }
}

TEST(Stills, ExiftoolFindsTheSensorsExposureAndASoundMakernote)
{
    struct Exposure {
        double seconds = 0;
        double iso = 0;
    };
    const auto read = [](const char* path) {
        Exposure exposure;
        // Both numbers must be plain decimals: of "1/30" the 1 would be read as seconds and the
        // ISO would fail at the slash.
        EXPECT_TRUE(std::ifstream(path) >> exposure.seconds >> exposure.iso) << path;
        std::cout << path << ": " << exposure.seconds << " s at ISO " << exposure.iso << '\n';
        return exposure;
    };
    const Exposure sensor = read("sensor.txt");
    const Exposure stated = read("super_fine.txt");
    EXPECT_NEAR(stated.seconds, sensor.seconds, 2e-6);
    EXPECT_NEAR(stated.iso, sensor.iso, 1);

    const ByteVector makernote = load("super_fine.makernote");
    // The records are views into makernote, which has to outlive them. A name that occurs twice
    // counts once.
    EXPECT_GT(checkedMakernote(makernote).size(), 10u);
}

} // namespace
} // namespace sim

// The demo program, run with small pictures and judged by the files that it leaves.
#include "sim/demo/scenes.h"
#include "sim/windows/camera_rig.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <process.h>

namespace sim {
namespace {

// Handed to the demo as the colour of the light, then expected back in the last row of its table.
constexpr int kKelvin = 3000;
// Where the drawn room has them.
constexpr Area kMug{0.485, 0.83, 0.52, 0.88};
// Edges are shares of the picture's width and height, so they hold at whatever size the demo
// draws.
constexpr Area kChartPatches{0.7, 0.69, 0.95, 0.89};
constexpr Area kSky{0.1, 0.09, 0.37, 0.35};

struct Look {
    Rgb mean;
    float burntOutShare = 0;
    float steepestEdge = 0; ///< between neighbours, as a share of the mean
};

// Reads the neighbour at x + 1, so an area has to end short of the picture's right edge. It must
// also cover at least one pixel, as the sums are divided by the count.
Look lookAt(const Picture& picture, const Area& area)
{
    Look look;
    float count = 0;
    for (int y = static_cast<int>(area.top * picture.height); y < area.bottom * picture.height; ++y)
        for (int x = static_cast<int>(area.left * picture.width); x < area.right * picture.width; ++x, ++count) {
            const Rgb pixel{1.0f * picture.at(x, y, 0), 1.0f * picture.at(x, y, 1), 1.0f * picture.at(x, y, 2)};
            look.mean = look.mean + pixel;
            look.burntOutShare += pixel.g >= 250;
            look.steepestEdge = std::max(look.steepestEdge, std::abs(picture.at(x + 1, y, 1) - pixel.g));
        }
    // look.mean is still a sum here, so multiplying by count / sum divides the edge by the mean.
    // An edge of 50 with a sum of 10000 over 100 pixels gives 0.5.
    return {look.mean * (1 / count), look.burntOutShare / count, look.steepestEdge * count / look.mean.g};
}

class Demo : public testing::Test {
protected:
    Demo() { std::filesystem::create_directory(folder_); }
    // Each run registers the plug-in, so the registration is taken back here, even after a failed
    // test.
    ~Demo() override
    {
        std::filesystem::remove_all(folder_);
        PluginLibrary(dllWithStandIns()).exported<HRESULT WINAPI()>("DllUnregisterServer")();
    }

    /// Returns the exit status.
    int run(const std::string& options) const
    {
        const std::string arguments = "demo --register --small --out " + folder_ + ' ' + options;
        // Widens character by character, which is right for plain ASCII options only.
        const std::wstring commandLine(arguments.begin(), arguments.end());
        // Waits for the program to end; -1 means that it could not be started.
        return _wspawnl(_P_WAIT, (programFolder() + L"demo.exe").c_str(), commandLine.c_str(), nullptr);
    }

    std::string path(const char* name) const { return folder_ + '/' + name; }
    // Throws when the file is missing or can't be decoded, which fails the test at that point.
    Picture picture(const char* name) const { return loadPicture(path(name), 3).value(); }
    std::string text(const char* name) const
    {
        // Binary mode keeps line ends as they were written, and the checks on "\n" rely on that.
        std::ifstream file(path(name), std::ios::binary);
        return {std::istreambuf_iterator(file), {}};
    }

    const std::string folder_ = "demo-" + std::to_string(GetCurrentProcessId());
};

TEST_F(Demo, ConvergesAndLeavesItsFiles)
{
    ASSERT_EQ(run("--kelvin " + std::to_string(kKelvin)), 0);

    const Rgb firstMug = lookAt(picture("first.png"), kMug).mean;
    const Rgb settledMug = lookAt(picture("settled.png"), kMug).mean;
    // The first picture is darker and has too little blue; the settled one must be bright enough
    // and neutral to within 4 percent.
    EXPECT_LT(firstMug.g, 0.7 * settledMug.g);
    EXPECT_LT(firstMug.b, 0.85 * firstMug.r);
    EXPECT_NEAR(settledMug.g, 185, 45);
    EXPECT_NEAR(settledMug.r / settledMug.g, 1, 0.04);
    EXPECT_NEAR(settledMug.b / settledMug.g, 1, 0.04);
    EXPECT_GT(lookAt(picture("settled.png"), kChartPatches).steepestEdge,
              2 * lookAt(picture("first.png"), kChartPatches).steepestEdge);

    // The plain still loses most of the sky, which gives the limit for the HDR picture its
    // meaning.
    EXPECT_GT(lookAt(picture("still.jpg"), kSky).burntOutShare, 0.5);
    EXPECT_LT(lookAt(picture("hdr.jpg"), kSky).burntOutShare, 0.25);
    EXPECT_NE(text("still.jpg").substr(0, 64).find("Exif"), std::string::npos);
    EXPECT_TRUE(text("convergence.svg").ends_with("</svg>\n"));

    const std::string table = text("frames.csv");
    EXPECT_TRUE(table.starts_with("frame,level,exposure_us,gain,cct,lens,faces\n0,"));
    int kelvin = 0;
    int lens = 0;
    int faces = 0;
    // The table ends in a newline. Searching from size - 2 skips that one and finds the break
    // before the last row.
    const char* lastRow = &table[table.rfind('\n', table.size() - 2) + 1];
    // Fields marked with * are read but not counted, hence 3 for seven columns.
    ASSERT_EQ(std::sscanf(lastRow, "%*d,%*f,%*d,%*f,%d,%d,%d", &kelvin, &lens, &faces), 3);
    EXPECT_NEAR(kelvin, kKelvin, 200);
    EXPECT_NEAR(lens, module::focusPosition(demo::kSubjectDistanceMm), 5);
    EXPECT_EQ(faces, 1);
}

TEST_F(Demo, RefusesWhatItCannotUse)
{
    // Just the first four bytes of a JPEG, so the file opens but holds no picture.
    std::ofstream(path("cut.jpg"), std::ios::binary) << "\xFF\xD8\xFF\xE0";
    EXPECT_EQ(run("--scene " + path("cut.jpg")), 1);
    EXPECT_EQ(run("--kelvin warm"), 1);
    // Neither refusal may come after a picture has been written.
    EXPECT_FALSE(std::filesystem::exists(path("first.png")));
}

} // namespace
} // namespace sim

// The program behind scripts/demo, which explains the options. It has two more: --small halves the sides of all
// pictures, and --register first registers stand-in\ZarvelCameraPlugin.dll in place of any other build of the plug-in.
#include "sim/demo/scenes.h"
#include "sim/demo/tour.h"
#include "sim/windows/camera_rig.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <io.h>

namespace sim::demo {
namespace {

constexpr double kLowestKelvin = 2000;
constexpr double kHighestKelvin = 10000;

struct Options {
    TourSetup tour;
    std::optional<std::string> photograph;
    bool registers = false;
    int mapWidth = 896; ///< a little coarser than a still: it stands in for the sensor's optical low-pass filter
};

double parseKelvin(const std::string& text)
{
    char* end = nullptr;
    const double kelvin = std::strtod(text.c_str(), &end);
    if (*end != '\0' || !(kelvin >= kLowestKelvin && kelvin <= kHighestKelvin))
        throw std::runtime_error("--kelvin takes a number from 2000 to 10000, not '" + text + "'");
    return kelvin;
}

Options parse(std::span<char*> arguments)
{
    Options options;
    for (auto next = arguments.begin(); next != arguments.end();) {
        const std::string option = *next++;
        const auto value = [&]() -> std::string {
            if (next == arguments.end())
                throw std::runtime_error(option + " needs a value");
            return *next++;
        };
        if (option == "--scene") {
            options.photograph = value();
        } else if (option == "--kelvin") {
            options.tour.kelvin = parseKelvin(value());
        } else if (option == "--out") {
            options.tour.folder = value();
        } else if (option == "--register") {
            options.registers = true;
        } else if (option == "--small") {
            options.tour.preview = {320, 240};
            options.tour.still = {512, 384};
            options.mapWidth = 448;
        } else {
            throw std::runtime_error("usage: demo [--scene PHOTO] [--kelvin K] [--out DIR] [--small] [--register]");
        }
    }
    return options;
}

Scene makeScene(const Options& options)
{
    if (!options.photograph) {
        say("Drawing the scene");
        return drawRoom(options.mapWidth);
    }
    const std::optional<Picture> photograph = loadPhotograph(*options.photograph);
    if (!photograph)
        throw std::runtime_error("cannot read '" + *options.photograph + "' as a JPEG or PNG picture");
    say("Putting the photograph before the camera");
    return printOf(*photograph, options.mapWidth);
}

void run(const Options& options)
{
    Scene scene = makeScene(options);
    const Platform platform;
    if (options.registers) {
        say("Registering the DLL");
        check(PluginLibrary(dllWithStandIns()).exported<HRESULT WINAPI()>("DllRegisterServer")(), "DllRegisterServer");
    }
    runTour(std::move(scene), options.tour);
}

} // namespace
} // namespace sim::demo

int main(int count, char** arguments)
{
    // Its lines join those of a shell script, so they end without carriage returns.
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    try {
        sim::demo::run(sim::demo::parse(std::span(arguments, count).subspan(1)));
        return EXIT_SUCCESS;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "demo: %s\n", error.what());
        return EXIT_FAILURE;
    }
}

// white-balance-spectra: how well white balance finds the light on cameras made from measured spectra.
#include "sim/white_balance/trial.h"

#include <qv/log.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <string>
#include <thread>

namespace {

using namespace sim::white_balance;
namespace spectra = sim::spectra;

constexpr int kScenesEach = 20;
// With the 16 lights of trialLights and 20 scenes each, these six kinds make 1920 runs for a
// camera.
const std::vector<SceneKind> kAllKinds{SceneKind::GreyWall,         SceneKind::QuarterGrey, SceneKind::MixedWithGrey,
                                       SceneKind::MixedWithoutGrey, SceneKind::Foliage,     SceneKind::SkinLike};

struct Options {
    std::vector<std::string> cameras;
    std::string surfaces;
    std::uint64_t seed = 1;
    // Zero means that the option was not given; parse puts a number of at least 1 in its place.
    unsigned jobs = 0;
};

constexpr const char* kUsage =
    "usage: white-balance-spectra CAMERA.json... [--surfaces FILE] [--seed N] [--jobs N]\n"
    "Runs exposure and white balance in closed loop on scenes of measured surfaces under 16 lights, 20 scenes of\n"
    "each kind for each light, and prints for each camera the error of the white point in degrees of hue and of the\n"
    "colour temperature in mired: median, 95th percentile and worst, for the library and three classic estimators.\n"
    "The surfaces default to surfaces.json in the folder above the first camera's; the observer (cmf_1931.json) and\n"
    "the tungsten lamp (studio_tungsten.json) are read from the surfaces' folder. Scenes run in --jobs processes\n"
    "(4 by default); the figures do not depend on their number.\n";

bool parseCount(const char* text, std::uint64_t& value)
{
    // strtoull reports overflow through errno, which it does not clear on success, and it accepts
    // a minus sign and wraps the value, so both need a check of their own. Text left after the
    // digits, as in 12x, is refused because end does not reach the terminator.
    char* end = nullptr;
    errno = 0;
    value = std::strtoull(text, &end, 10);
    return *text != '\0' && *text != '-' && *end == '\0' && errno == 0;
}

std::optional<Options> parse(int argc, char** argv)
{
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        const bool hasValue = i + 1 < argc;
        std::uint64_t count = 0;
        // An option whose value is missing or out of range matches none of the first three
        // branches and falls to the one for a leading dash, so --jobs 0 is reported as a bad
        // option rather than taken for a camera.
        if (argument == "--surfaces" && hasValue) {
            options.surfaces = argv[++i];
        } else if (argument == "--seed" && hasValue && parseCount(argv[i + 1], count)) {
            options.seed = count;
            ++i;
        } else if (argument == "--jobs" && hasValue && parseCount(argv[i + 1], count) && count > 0 && count <= 256) {
            options.jobs = static_cast<unsigned>(count);
            ++i;
        } else if (argument.starts_with("-")) {
            std::fprintf(stderr, "white-balance-spectra: bad option %s\n%s", argument.c_str(), kUsage);
            return std::nullopt;
        } else {
            options.cameras.push_back(argument);
        }
    }
    if (options.cameras.empty()) {
        std::fputs(kUsage, stderr);
        return std::nullopt;
    }
    // For data/cameras/a.json this gives data/cameras/../surfaces.json.
    if (options.surfaces.empty())
        options.surfaces =
            (std::filesystem::path(options.cameras.front()).parent_path() / ".." / "surfaces.json").string();
    // hardware_concurrency returns 0 when it cannot tell, and the outer limit then still leaves
    // one process.
    if (options.jobs == 0)
        options.jobs = std::max(1U, std::min(4U, std::thread::hardware_concurrency()));
    return options;
}

// Degrees and mired are ranked apart, so the median of one may come from a different run than the
// median of the other.
void printRow(const std::string& label, const std::vector<const Run*>& runs)
{
    std::printf("%-33s", label.c_str());
    for (int method = 0; method < kMethods; ++method) {
        std::vector<double> degrees;
        std::vector<double> mired;
        for (const Run* run : runs) {
            degrees.push_back(run->degrees(static_cast<Method>(method)));
            mired.push_back(run->mired(static_cast<Method>(method)));
        }
        const Spread d = spreadOf(degrees);
        const Spread m = spreadOf(mired);
        std::printf(" | %5.2f %5.2f %5.2f %5.1f %5.1f %5.1f", d.median, d.high, d.worst, m.median, m.high, m.worst);
    }
    std::printf("\n");
}

void printTable(const std::string& camera, const std::vector<Run>& runs, const std::vector<Light>& lights,
                double seconds)
{
    std::printf("%s: %zu scenes in %.1f s\n", camera.c_str(), runs.size(), seconds);
    std::printf("%-33s", "degrees med p95 max, mired med p95 max");
    for (const char* method : kMethodNames)
        std::printf(" | %-35s", method);
    std::printf("\n");
    // The chosen pointers refer to elements of runs, which must therefore not grow or move while a
    // row is printed.
    const auto select = [&](auto&& wanted) {
        std::vector<const Run*> chosen;
        for (const Run& run : runs)
            if (wanted(run))
                chosen.push_back(&run);
        return chosen;
    };
    // Each run counts once among the kinds, once among the lights and once in the last row. With
    // 20 scenes of each combination, a kind's row covers 16 * 20 = 320 runs and a light's 6 * 20 =
    // 120.
    for (int kind = 0; kind < kSceneKinds; ++kind)
        printRow(kSceneNames[kind], select([&](const Run& run) { return static_cast<int>(run.kind) == kind; }));
    for (int light = 0; light < static_cast<int>(lights.size()); ++light)
        printRow(lights[light].name, select([&](const Run& run) { return run.light == light; }));
    printRow("all scenes", select([](const Run&) { return true; }));

    std::vector<double> library;
    std::vector<double> shades;
    for (const Run& run : runs) {
        library.push_back(run.degrees(kLibrary));
        shades.push_back(run.degrees(kShadesOfGrey));
    }
    std::printf("median over all scenes: library %.2f degrees, shades-of-grey %.2f degrees\n\n",
                spreadOf(library).median, spreadOf(shades).median);
}

// Gives the exit status for bad files and failed runs, 1, where a bad command line gives 2.
int refuse(const std::string& why)
{
    std::fprintf(stderr, "white-balance-spectra: %s\n", why.c_str());
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    const std::optional<Options> options = parse(argc, argv);
    if (!options)
        return 2;
    const qv_log_callbacks quiet{nullptr, nullptr, nullptr}; // the library's version line, once a scene
    qv_log_init(&quiet);
    try {
        // Every file is read before the first scene runs, so that a bad one costs no time.
        std::string error;
        std::vector<spectra::Sensor> sensors;
        for (const std::string& path : options->cameras) {
            if (std::optional<spectra::Sensor> sensor = spectra::Sensor::read(path, error))
                sensors.push_back(*sensor);
            else
                return refuse(error);
        }
        const std::filesystem::path folder = std::filesystem::path(options->surfaces).parent_path();
        // Each read depends on the one before, so after a failure the later ones are skipped and
        // error still tells of the first. The single check of tungsten then covers all three.
        const auto surfaces = spectra::readAllColumns(options->surfaces, error);
        const auto observer =
            surfaces ? spectra::Observer::read((folder / "cmf_1931.json").string(), error) : std::nullopt;
        const auto tungsten = observer
                                  ? spectra::readColumns((folder / "studio_tungsten.json").string(), {"power"}, error)
                                  : std::nullopt;
        if (!tungsten)
            return refuse(error);
        const Surfaces sorted = Surfaces::sort(*surfaces, *observer);
        // sceneOf draws from these three classes, and a draw from an empty one has no valid index.
        if (sorted.greys.empty() || sorted.foliage.empty() || sorted.skin.empty())
            return refuse(options->surfaces + ": no grey, foliage or skin-like surface among them");
        const std::vector<Light> lights = trialLights(tungsten->front(), *observer);
        std::printf("%zu surfaces: %zu grey, %zu foliage, %zu skin-like; %d scenes of each kind under each of %zu "
                    "lights; seed %llu\n\n",
                    surfaces->size(), sorted.greys.size(), sorted.foliage.size(), sorted.skin.size(), kScenesEach,
                    lights.size(), static_cast<unsigned long long>(options->seed));

        for (std::size_t camera = 0; camera < sensors.size(); ++camera) {
            // The clock starts before the Trial, so the time printed includes building the
            // camera's tuning and its table of black bodies.
            const auto start = std::chrono::steady_clock::now();
            const Trial trial(sensors[camera], sorted);
            const std::vector<Run> runs =
                runScenes(trial, kAllKinds, lights, kScenesEach, options->seed, options->jobs);
            const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
            printTable(std::filesystem::path(options->cameras[camera]).stem().string(), runs, lights, took.count());
            // Output to a pipe or a file is buffered in blocks, so without this a finished table
            // could wait until later cameras are done.
            std::fflush(stdout);
        }
    } catch (const std::exception& failure) {
        // A failure inside a worker process arrives here too, because runScenes throws its text
        // again in this process. The tables of earlier cameras have been printed by then.
        return refuse(failure.what());
    }
    return 0;
}

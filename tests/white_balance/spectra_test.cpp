// Cameras made from measured spectra: the reader of the data set's files, the lights, and white balance's figures on
// two of its cameras.
#include "sim/white_balance/trial.h"

#include <qv/log.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>

namespace sim::white_balance {
namespace {

const std::string kSpectra = QV_PHOTOGRAPHS "/spectra";

std::string writeFile(const std::string& name, const std::string& text)
{
    // Another build's run of the same test may be writing at the same time.
    const std::string path =
        (std::filesystem::temp_directory_path() / (std::to_string(std::random_device{}()) + "_" + name)).string();
    std::ofstream(path) << text;
    return path;
}

/// A table of the data set's layout from 375 to 780 nm in 2.5 nm steps, whose channel c is c + 1 + nm / 1000.
std::string table(const std::string& index)
{
    std::string rows;
    for (double nm = 780; nm >= 375; nm -= 2.5)
        rows += (rows.empty() ? "" : ",") + ("\"" + std::to_string(nm) + "\": [") + std::to_string(1 + nm / 1000) +
                "," + std::to_string(2 + nm / 1000) + "," + std::to_string(3 + nm / 1000) + "]";
    return R"({"spectral_data": {"data": {"main": {)" + rows + R"(}}, "units": "relative", "index": {"main": )" +
           index + "}}, \"header\": {\"note\": \"a \\\"quoted\\\" word\"}}";
}

TEST(Spectra, ReadsColumnsByNameAndWavelengthInAnyOrder)
{
    std::string error;
    const std::string path = writeFile("qv_spectra_bgr.json", table(R"(["B", "G", "R"])"));
    const auto columns = spectra::readColumns(path, {"R", "G", "B"}, error);
    ASSERT_TRUE(columns) << error;
    for (int i = 0; i < spectra::kSamples; ++i) {
        const double nm = spectra::kFirstNm + spectra::kStepNm * i;
        EXPECT_NEAR((*columns)[0][i], 3 + nm / 1000, 1e-6);
        EXPECT_NEAR((*columns)[2][i], 1 + nm / 1000, 1e-6);
    }
    const auto sensor = spectra::Sensor::read(path, error);
    ASSERT_TRUE(sensor) << error;
    spectra::Spectrum white;
    white.fill(1);
    EXPECT_FLOAT_EQ(sensor->seen(white, spectra::blackBody(2856)).g, 1);
    EXPECT_FLOAT_EQ(sensor->seen(white, spectra::daylight(6504)).g, 1);
}

TEST(Spectra, RefusesFilesThatAreNotSpectraWithOneLine)
{
    const std::string gap = table(R"(["R", "G", "B"])");
    const std::string withoutRow = [&] {
        std::string text = gap;
        const std::size_t row = text.find("\"500.000000\"");
        text.replace(row, 5, "\"499");
        return text;
    }();
    for (const auto& [text, why] : {std::pair<std::string, std::string>{"{\"spectral_data\": [1, 2", "']' expected"},
                                    {table(R"(["R", "G", "B", "X"])"), "does not hold one value a column"},
                                    {table(R"(["R", "G", "X"])"), "no column B"},
                                    {withoutRow, "not every wavelength"},
                                    {"[1, 2]", "no spectral_data"},
                                    {std::string(100, '['), "nested too deeply"}}) {
        std::string error;
        const std::string path = writeFile("qv_spectra_bad.json", text);
        EXPECT_FALSE(spectra::Sensor::read(path, error));
        EXPECT_NE(error.find(path + ": "), std::string::npos) << error;
        EXPECT_NE(error.find(why), std::string::npos) << error;
        EXPECT_EQ(error.find('\n'), std::string::npos);
    }
    std::string error;
    EXPECT_FALSE(spectra::Sensor::read("/nonexistent/camera.json", error));
    EXPECT_EQ(error, "/nonexistent/camera.json: cannot be read");
}

struct DataSet {
    spectra::Observer observer;
    Surfaces surfaces;
    std::vector<Light> lights;
};

std::optional<DataSet> dataSet()
{
    std::string error;
    const auto observer = spectra::Observer::read(kSpectra + "/cmf_1931.json", error);
    const auto surfaces = spectra::readAllColumns(kSpectra + "/surfaces.json", error);
    const auto tungsten = spectra::readColumns(kSpectra + "/studio_tungsten.json", {"power"}, error);
    if (!observer || !surfaces || !tungsten)
        return std::nullopt;
    return DataSet{*observer, Surfaces::sort(*surfaces, *observer), trialLights(tungsten->front(), *observer)};
}

TEST(SpectraSweep, DaylightAndBlackBodiesLieWhereTheObserverPutsThem)
{
    if (!std::filesystem::exists(kSpectra))
        GTEST_SKIP() << "the spectra are not in " << kSpectra;
    const std::optional<DataSet> data = dataSet();
    ASSERT_TRUE(data);
    const CieXy d65 = data->observer.chromaticity(spectra::daylight(6504));
    EXPECT_NEAR(d65.x, 0.3127, 2e-4);
    EXPECT_NEAR(d65.y, 0.3290, 2e-4);
    const CieXy d75 = data->observer.chromaticity(spectra::daylight(7504)); // the other branch of the daylight locus
    EXPECT_NEAR(d75.x, 0.2990, 2e-4);
    EXPECT_NEAR(d75.y, 0.3149, 2e-4);
    for (const double kelvin : {2500.0, 4000.0, 7500.0})
        EXPECT_NEAR(1e6 / spectra::correlatedKelvin(data->observer.chromaticity(spectra::blackBody(kelvin))),
                    1e6 / kelvin, 1);
    ASSERT_EQ(data->lights.size(), 16U);
    EXPECT_NEAR(data->lights.back().kelvin, 3100, 50) << data->lights.back().name;
    EXPECT_EQ(data->surfaces.greys.size() + data->surfaces.others.size(), 190U);
}

struct Figures {
    Spread degrees;
    Spread mired;
};

Figures libraryOn(const std::string& camera, SceneKind kind)
{
    std::string error;
    const std::optional<DataSet> data = dataSet();
    const auto sensor = spectra::Sensor::read(kSpectra + "/camera/" + camera + ".json", error);
    if (!data || !sensor)
        throw std::runtime_error(error);
    const qv_log_callbacks quiet{nullptr, nullptr, nullptr};
    qv_log_init(&quiet);
    const Trial trial(*sensor, data->surfaces);
    std::vector<double> degrees;
    std::vector<double> mired;
    for (const Run& run : runScenes(trial, {kind}, data->lights, 20, 1, 4)) {
        degrees.push_back(run.degrees(kLibrary));
        mired.push_back(run.mired(kLibrary));
    }
    qv_log_deinit();
    return {spreadOf(degrees), spreadOf(mired)};
}

// The figures of white-balance-spectra with its default seed, from the native build. Another compiler rounds a few
// floats of the closed loop differently, and the same scenes then settle a little apart: by 0.07 degrees at most in
// the medians and half a degree in the 95th percentiles, under the sanitizers. A scene whose search misses the grey
// may also miss it by a different amount, so the worst case is only bounded.
TEST(SpectraSweep, PinsWhiteBalanceOnAGreyWallAndAmongFoliage)
{
    if (!std::filesystem::exists(kSpectra))
        GTEST_SKIP() << "the spectra are not in " << kSpectra;
    struct Pinned {
        const char* camera;
        SceneKind kind;
        Spread degrees;
        double miredMedian;
    };
    for (const Pinned& pinned : {Pinned{"Nikon_D5300", SceneKind::GreyWall, {0.13, 0.28, 0.32}, 1.1},
                                 {"Nikon_D5300", SceneKind::QuarterGrey, {0.25, 6.43, 11.54}, 1.9},
                                 {"Arashi_Vision_Insta360_X5", SceneKind::GreyWall, {0.15, 0.28, 0.39}, 1.1},
                                 {"Arashi_Vision_Insta360_X5", SceneKind::QuarterGrey, {0.26, 5.98, 10.61}, 2.2}}) {
        SCOPED_TRACE(std::string(pinned.camera) + ", " + kSceneNames[static_cast<int>(pinned.kind)]);
        const Figures figures = libraryOn(pinned.camera, pinned.kind);
        EXPECT_NEAR(figures.degrees.median, pinned.degrees.median, 0.1);
        EXPECT_NEAR(figures.degrees.high, pinned.degrees.high, pinned.kind == SceneKind::GreyWall ? 0.1 : 1);
        EXPECT_LT(figures.degrees.worst, pinned.degrees.worst * 1.25);
        EXPECT_NEAR(figures.mired.median, pinned.miredMedian, 1);
    }
}

} // namespace
} // namespace sim::white_balance

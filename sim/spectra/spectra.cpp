/*
 * Loads tables of spectra from JSON files and computes colours from spectra on one grid of 81
 * samples. Loading runs from readFile() through json::parse() to columnsOf(), which fills every
 * sample of the wanted columns or gives up with a reason, and read() puts the path before that
 * reason. The colour results of Observer and Sensor are ratios of sums made by dot(), so the width
 * of a step and the absolute strength of a light cancel out.
 */
#include "sim/spectra/spectra.h"

#include "sim/spectra/json.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

namespace sim::spectra {
namespace {

// The CIE daylight components, from 380 to 780 nm in 10 nm steps.
constexpr int kDaylightStepNm = 10;
constexpr std::array<double, 41> kDaylightMean{
    63.4,  65.8,  94.8,  104.8, 105.9, 96.8, 113.9, 125.6, 125.5, 121.3, 121.3, 113.5, 113.1, 110.8,
    106.5, 108.8, 105.3, 104.4, 100.0, 96.0, 95.1,  89.1,  90.5,  90.3,  88.4,  84.0,  85.1,  81.9,
    82.6,  84.9,  81.3,  71.9,  74.3,  76.4, 63.3,  71.7,  77.0,  65.2,  47.7,  68.6,  65.0};
// This table and the next are added to the mean with weights that daylight() derives from the
// temperature. Both are 0 at entry 18, which is 560 nm, so the mean's 100 stands there at every
// temperature.
constexpr std::array<double, 41> kDaylightFirst{
    38.5,  35.0,  43.4,  46.3,  43.9,  37.1,  36.7,  35.9,  32.6,  27.9,  24.3, 20.1,  16.2,  13.2,
    8.6,   6.1,   4.2,   1.9,   0.0,   -1.6,  -3.5,  -3.5,  -5.8,  -7.2,  -8.6, -9.5,  -10.9, -10.7,
    -12.0, -14.0, -13.6, -12.0, -13.3, -12.9, -10.6, -11.6, -12.2, -10.2, -7.8, -11.2, -10.4};
constexpr std::array<double, 41> kDaylightSecond{3.0,  1.2,  -1.1, -0.5, -0.7, -1.2, -2.6, -2.9, -2.8, -2.6, -2.6,
                                                 -1.8, -1.5, -1.3, -1.2, -1.0, -0.5, -0.3, 0.0,  0.2,  0.5,  2.1,
                                                 3.2,  4.1,  4.7,  5.1,  6.7,  7.3,  8.6,  9.8,  10.2, 8.3,  9.6,
                                                 8.5,  7.0,  7.6,  8.0,  6.7,  5.2,  7.4,  6.8};

double wavelengthOf(int sample)
{
    return kFirstNm + kStepNm * sample;
}

std::optional<std::string> readFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return std::nullopt;
    std::ostringstream text;
    text << file.rdbuf();
    return file.bad() ? std::nullopt : std::optional(text.str());
}

/// The named columns of a table whose rows are keyed by wavelength; rows off the 5 nm grid are skipped.
std::optional<std::vector<Spectrum>> columnsOf(const json::Value& document, const std::vector<std::string>* wanted,
                                               std::string& why)
{
    // A lookup gives null for a missing member and for a value that is no object, so the whole
    // chain can be judged by the one test below.
    const json::Value* data = document["spectral_data"];
    const json::Value* index = data ? (*data)["index"] : nullptr;
    const json::Value* names = index ? (*index)["main"] : nullptr;
    const json::Value* rows = data ? (*data)["data"] : nullptr;
    rows = rows ? (*rows)["main"] : nullptr;
    if (!names || !names->array() || !rows || !rows->object()) {
        why = "no spectral_data with an index and data";
        return std::nullopt;
    }
    std::vector<std::string> present;
    for (const json::Value& name : *names->array()) {
        if (!name.string()) {
            why = "a column name is not a string";
            return std::nullopt;
        }
        present.push_back(*name.string());
    }
    // For each wanted column, its position within a row: an index of R, G, B and a request for B,
    // R give 2, 0. Without a request, the index itself is the request.
    std::vector<std::size_t> order;
    for (const std::string& name : wanted ? *wanted : present) {
        const auto found = std::ranges::find(present, name);
        if (found == present.end()) {
            why = "no column " + name;
            return std::nullopt;
        }
        order.push_back(static_cast<std::size_t>(found - present.begin()));
    }

    std::vector<Spectrum> columns(order.size());
    // Kept apart from the columns because 0 is a valid measurement and cannot mark a missing row.
    std::vector<bool> filled(kSamples);
    for (const auto& [key, row] : *rows->object()) {
        double nm = 0;
        if (!(std::istringstream(key) >> nm)) {
            why = "row " + key + " is not a wavelength";
            return std::nullopt;
        }
        // The row's place on the grid: 385 nm gives 1 and is kept, 383 nm gives 0.6 and is
        // skipped, 785 nm gives 81 and lies beyond the end. Skipping comes before the contents are
        // checked, so a row off the grid may have gaps.
        const double sample = (nm - kFirstNm) / kStepNm;
        if (sample < 0 || sample > kSamples - 1 || sample != std::floor(sample))
            continue;
        const json::Array* values = row.array();
        // The length must match the whole index, not just the wanted columns, since the positions
        // in `order` are used on the row unchecked.
        if (!values || values->size() != present.size()) {
            why = "row " + key + " does not hold one value a column";
            return std::nullopt;
        }
        const auto at = static_cast<std::size_t>(sample);
        for (std::size_t column = 0; column < order.size(); ++column) {
            const double* value = (*values)[order[column]].number();
            // std::from_chars also accepts nan and inf, so a parsed number need not be finite.
            if (!value || !std::isfinite(*value)) {
                why = "row " + key + " holds something other than a number";
                return std::nullopt;
            }
            columns[column][at] = *value;
        }
        filled[at] = true;
    }
    // A table that starts at 400 nm is refused here; its first four samples would otherwise pass
    // as zeros.
    if (std::ranges::count(filled, false) > 0) {
        why = "not every wavelength from 380 to 780 nm in 5 nm steps";
        return std::nullopt;
    }
    return columns;
}

std::optional<std::vector<Spectrum>> read(const std::string& path, const std::vector<std::string>* names,
                                          std::string& error)
{
    const std::optional<std::string> text = readFile(path);
    if (!text) {
        error = path + ": cannot be read";
        return std::nullopt;
    }
    // Filled by whichever stage fails, the parser or columnsOf().
    std::string why;
    std::optional<json::Value> document = json::parse(*text, why);
    std::optional<std::vector<Spectrum>> columns = document ? columnsOf(*document, names, why) : std::nullopt;
    if (!columns)
        error = path + ": " + why;
    return columns;
}

double dot(const Spectrum& a, const Spectrum& b, const Spectrum& c)
{
    double sum = 0;
    for (int i = 0; i < kSamples; ++i)
        sum += a[i] * b[i] * c[i];
    return sum;
}

// Stands for a perfectly white surface, and for a factor of dot() that is not needed.
Spectrum ones()
{
    Spectrum flat;
    flat.fill(1);
    return flat;
}

/// CIE 1960 (u, v).
std::array<double, 2> ucs(const CieXy& xy)
{
    const double scale = -2 * xy.x + 12 * xy.y + 3;
    return {4 * xy.x / scale, 6 * xy.y / scale};
}

} // namespace

std::optional<std::vector<Spectrum>> readColumns(const std::string& path, const std::vector<std::string>& names,
                                                 std::string& error)
{
    return read(path, &names, error);
}

std::optional<std::vector<Spectrum>> readAllColumns(const std::string& path, std::string& error)
{
    return read(path, nullptr, error);
}

Spectrum blackBody(double kelvin)
{
    Spectrum light;
    for (int i = 0; i < kSamples; ++i)
        light[i] = planck(wavelengthOf(i), kelvin);
    return light;
}

Spectrum daylight(double kelvin)
{
    // The temperature gives the chromaticity x, x gives y on the daylight locus, and both give the
    // weights of the two components. At 6504 K, x is 0.3127 and y 0.3291, and the weights come to
    // about -0.29 and -0.69.
    const double t = kelvin;
    const double x = t <= 7000 ? -4.6070e9 / (t * t * t) + 2.9678e6 / (t * t) + 0.09911e3 / t + 0.244063
                               : -2.0064e9 / (t * t * t) + 1.9018e6 / (t * t) + 0.24748e3 / t + 0.237040;
    const double y = -3 * x * x + 2.870 * x - 0.275;
    const double m = 0.0241 + 0.2562 * x - 0.7341 * y;
    const double first = (-1.3515 - 1.7703 * x + 5.9114 * y) / m;
    const double second = (0.0300 - 31.4424 * x + 30.0717 * y) / m;

    Spectrum light;
    for (int i = 0; i < kSamples; ++i) {
        // Interpolates between 10 nm entries: 385 nm lies halfway between entries 0 and 1. The
        // limit of 39 is for the last sample, 780 nm, which takes entry 40 with a share of 1
        // instead of reading past the table.
        const int coarse = std::min(i * kStepNm / kDaylightStepNm, static_cast<int>(kDaylightMean.size()) - 2);
        const double share = (wavelengthOf(i) - (kFirstNm + kDaylightStepNm * coarse)) / kDaylightStepNm;
        const auto at = [&](const std::array<double, 41>& table) {
            return table[coarse] * (1 - share) + table[coarse + 1] * share;
        };
        // Dividing by 100 makes the light 1 at 560 nm.
        light[i] = (at(kDaylightMean) + first * at(kDaylightFirst) + second * at(kDaylightSecond)) / 100;
    }
    return light;
}

std::optional<Observer> Observer::read(const std::string& path, std::string& error)
{
    const std::optional<std::vector<Spectrum>> columns = readColumns(path, {"X", "Y", "Z"}, error);
    if (!columns)
        return std::nullopt;
    return Observer{(*columns)[0], (*columns)[1], (*columns)[2]};
}

// The light needs some power within the grid, or the sums divide zero by zero.
CieXy Observer::chromaticity(const Spectrum& light) const
{
    const Spectrum flat = ones();
    const double sx = dot(x, light, flat);
    const double sy = dot(y, light, flat);
    const double sz = dot(z, light, flat);
    return {sx / (sx + sy + sz), sy / (sx + sy + sz)};
}

std::array<double, 3> Observer::lab(const Spectrum& reflectance, const Spectrum& light) const
{
    const Spectrum white = ones();
    const auto f = [](double t) {
        constexpr double kKnee = 6.0 / 29;
        // Below the knee a straight line replaces the cube root. The two meet at 6/29, and a black
        // surface gives 4/29, hence L = 0.
        return t > kKnee * kKnee * kKnee ? std::cbrt(t) : t / (3 * kKnee * kKnee) + 4.0 / 29;
    };
    const double fx = f(dot(x, light, reflectance) / dot(x, light, white));
    const double fy = f(dot(y, light, reflectance) / dot(y, light, white));
    const double fz = f(dot(z, light, reflectance) / dot(z, light, white));
    return {116 * fy - 16, 500 * (fx - fy), 200 * (fy - fz)};
}

double correlatedKelvin(const CieXy& xy)
{
    const std::array<double, 2> point = ucs(xy);
    // Works in mired, a million divided by the kelvin.
    const auto distance = [&](double mired) {
        const std::array<double, 2> onLocus = ucs(planckianXy(1e6 / mired));
        return std::hypot(onLocus[0] - point[0], onLocus[1] - point[1]);
    };
    // A coarse walk, then halving steps; the distance has one minimum along the locus.
    double best = 50;
    for (double mired = 50; mired <= 700; mired += 5)
        best = distance(mired) < distance(best) ? mired : best;
    // The steps add up to less than 5, enough to search between neighbours of the coarse walk. The
    // result thus stays between 45 and 705 mired, about 22200 to 1420 K, even for a point whose
    // nearest black body lies beyond.
    for (double step = 2.5; step > 1e-4; step /= 2) {
        if (distance(best - step) < distance(best))
            best -= step;
        else if (distance(best + step) < distance(best))
            best += step;
    }
    return 1e6 / best;
}

std::optional<Sensor> Sensor::read(const std::string& path, std::string& error)
{
    const std::optional<std::vector<Spectrum>> columns = readColumns(path, {"R", "G", "B"}, error);
    if (!columns)
        return std::nullopt;
    Sensor sensor;
    std::ranges::copy(*columns, sensor.filters_.begin());
    const Spectrum white = ones();
    for (const Spectrum& filter : sensor.filters_) {
        // seen() divides by the green sum and whitePoint() by white's green, so a filter without
        // any response must not get through.
        if (std::ranges::any_of(filter, [](double value) { return value < 0; }) || dot(filter, white, white) <= 0) {
            error = path + ": a filter that passes no light, or less than none";
            return std::nullopt;
        }
    }
    return sensor;
}

Rgb Sensor::seen(const Spectrum& reflectance, const Spectrum& light) const
{
    // One divisor for all three channels keeps their ratios: a surface that reflects half at every
    // wavelength gives green 0.5, and red and blue at half of what white gives.
    const double green = dot(filters_[1], light, ones());
    const auto channel = [&](int i) { return static_cast<float>(dot(filters_[i], light, reflectance) / green); };
    return {channel(0), channel(1), channel(2)};
}

WhitePoint Sensor::whitePoint(const Spectrum& light) const
{
    const Rgb white = seen(ones(), light);
    return {double{white.r} / white.g, double{white.b} / white.g};
}

} // namespace sim::spectra

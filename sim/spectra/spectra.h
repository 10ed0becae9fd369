// Measured spectra: a real camera's three filters, real surfaces and lights, all sampled from 380 to 780 nm.
//
// The files are those of a public data set of camera sensitivities, in its own JSON layout: a "spectral_data" object
// whose "index" names the columns and whose "data" holds one row a wavelength. Black bodies and daylight are computed.
#pragma once

#include "sim/camera/colour.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace sim::spectra {

constexpr int kFirstNm = 380;
constexpr int kLastNm = 780;
constexpr int kStepNm = 5;
constexpr int kSamples = (kLastNm - kFirstNm) / kStepNm + 1;

using Spectrum = std::array<double, kSamples>;

/// Columns of one file, in the order asked for. On failure `error` is one line that names the file and the fault.
std::optional<std::vector<Spectrum>> readColumns(const std::string& path, const std::vector<std::string>& names,
                                                 std::string& error);
/// Every column of one file, in the order of its index.
std::optional<std::vector<Spectrum>> readAllColumns(const std::string& path, std::string& error);

/// Planck's law, relative to 560 nm.
Spectrum blackBody(double kelvin);
/// The CIE daylight of a correlated colour temperature from 4000 to 25000 K, relative to 560 nm.
Spectrum daylight(double kelvin);

/// The CIE 1931 observer.
struct Observer {
    Spectrum x{};
    Spectrum y{};
    Spectrum z{};

    /// Reads it from a file with the columns X, Y and Z; 1 nm steps are thinned to the grid.
    static std::optional<Observer> read(const std::string& path, std::string& error);

    CieXy chromaticity(const Spectrum& light) const;
    /// CIELAB of a surface under a light, whose white has L = 100.
    std::array<double, 3> lab(const Spectrum& reflectance, const Spectrum& light) const;
};

/// The correlated colour temperature of a chromaticity: the black body nearest in the CIE 1960 diagram.
double correlatedKelvin(const CieXy& xy);

/// A sensor's three filters.
class Sensor {
public:
    /// R, G and B as the file's index names them.
    static std::optional<Sensor> read(const std::string& path, std::string& error);

    /// What the filters see of a surface under a light, scaled so that white gives green 1.
    Rgb seen(const Spectrum& reflectance, const Spectrum& light) const;
    WhitePoint whitePoint(const Spectrum& light) const;

private:
    std::array<Spectrum, 3> filters_{};
};

} // namespace sim::spectra

// Colour from spectra: what the sensor's three filters see of a surface under a black body's light.
//
// A surface is given by its colour in linear sRGB. Its reflectance spectrum is the mix of three smooth basis spectra
// that has this colour in daylight, so the sensor's response under any one light is a 3 x 3 matrix.
#pragma once

#include <array>

namespace sim {

/// Linear red, green and blue: of a surface (sRGB primaries, 1 is white) or of the sensor.
struct Rgb {
    float r = 0;
    float g = 0;
    float b = 0;
};

constexpr Rgb operator*(Rgb colour, float factor)
{
    return {colour.r * factor, colour.g * factor, colour.b * factor};
}

constexpr Rgb operator+(Rgb left, Rgb right)
{
    return {left.r + right.r, left.g + right.g, left.b + right.b};
}

/// Row by row.
using ColourMatrix = std::array<float, 9>;

constexpr Rgb transform(const ColourMatrix& m, Rgb c)
{
    return {m[0] * c.r + m[1] * c.g + m[2] * c.b, m[3] * c.r + m[4] * c.g + m[5] * c.b,
            m[6] * c.r + m[7] * c.g + m[8] * c.b};
}

ColourMatrix multiply(const ColourMatrix& left, const ColourMatrix& right);
ColourMatrix inverse(const ColourMatrix& matrix);

/// A black body's spectral radiance, relative to that at 560 nm.
double planck(double wavelengthNm, double kelvin);

/// The relative sensitivity of the three filters at a wavelength, behind the infrared filter.
Rgb sensorResponse(double wavelengthNm);

/// A black body's place in the CIE 1931 diagram, from 1000 to 15000 K.
struct CieXy {
    double x = 0;
    double y = 0;
};
CieXy planckianXy(double kelvin);

/// What the sensor sees of a grey surface.
struct WhitePoint {
    double redPerGreen = 1;
    double bluePerGreen = 1;
};
WhitePoint whitePoint(double kelvin);

/// From a surface's colour to the sensor's response under a light; white gives green 1.
ColourMatrix surfaceToSensor(double kelvin);

/// From the white-balanced response back to the surface's colour: the ideal colour correction. Its rows sum to 1.
ColourMatrix sensorToSrgb(double kelvin);

/// The sRGB transfer curve and its inverse, both on 0..1.
float srgbEncode(float linear);
float srgbDecode(float encoded);

namespace surface {

constexpr Rgb kWhite{0.9f, 0.9f, 0.9f};
constexpr Rgb kGrey{0.18f, 0.18f, 0.18f};
constexpr Rgb kBlack{0.03f, 0.03f, 0.03f};
constexpr Rgb kFoliage{0.10f, 0.15f, 0.05f};
constexpr Rgb kSkin{0.55f, 0.31f, 0.22f};
constexpr Rgb kDarkSkin{0.17f, 0.08f, 0.06f};
constexpr Rgb kSky{0.12f, 0.20f, 0.34f};

/// A test chart, row by row: natural colours, mixed colours, primaries, and greys from white to black.
constexpr int kChartColumns = 6;
constexpr int kChartRows = 4;
// clang-format off
constexpr std::array<Rgb, kChartColumns * kChartRows> kChart{{
    kDarkSkin, kSkin, kSky, kFoliage, {0.23f, 0.22f, 0.44f}, {0.13f, 0.51f, 0.41f},
    {0.68f, 0.21f, 0.03f}, {0.07f, 0.11f, 0.38f}, {0.54f, 0.10f, 0.12f},
    {0.11f, 0.05f, 0.15f}, {0.34f, 0.50f, 0.05f}, {0.75f, 0.37f, 0.03f},
    {0.03f, 0.05f, 0.30f}, {0.06f, 0.30f, 0.07f}, {0.43f, 0.04f, 0.05f},
    {0.81f, 0.57f, 0.02f}, {0.50f, 0.09f, 0.30f}, {0.02f, 0.24f, 0.37f},
    kWhite, {0.58f, 0.58f, 0.58f}, {0.36f, 0.36f, 0.36f}, kGrey, {0.09f, 0.09f, 0.09f}, kBlack}};
// clang-format on

} // namespace surface
} // namespace sim

/*
 * Derives colour matrices by summing spectra over wavelength. responseToBasis() integrates an
 * observer's response to three basis reflectances under a black body, once for the eye in daylight
 * and once for the sensor under the light in question. Inverting the first and multiplying it by
 * the second leads from a surface's colour to the sensor's response. The white point and the
 * colour correction both follow from that matrix.
 */
#include "sim/camera/colour.h"

#include <cmath>

namespace sim {
namespace {

constexpr double kDaylightKelvin = 6500;
constexpr int kShortestNm = 390;
constexpr int kLongestNm = 710;
constexpr int kStepNm = 10;

/// A bell with different widths on its two sides.
double lobe(double nm, double peak, double widthBelow, double widthAbove)
{
    const double distance = (nm - peak) / (nm < peak ? widthBelow : widthAbove);
    return std::exp(-0.5 * distance * distance);
}

double risingEdge(double nm, double middle, double width)
{
    return 1 / (1 + std::exp((middle - nm) / width));
}

Rgb toRgb(double r, double g, double b)
{
    return {static_cast<float>(r), static_cast<float>(g), static_cast<float>(b)};
}

/// The standard observer (the fit of Wyman, Sloan and Shirley), in sRGB primaries.
Rgb eyeResponse(double nm)
{
    const double x =
        1.056 * lobe(nm, 599.8, 37.9, 31.0) + 0.362 * lobe(nm, 442.0, 16.0, 26.7) - 0.065 * lobe(nm, 501.1, 20.4, 26.2);
    const double y = 0.821 * lobe(nm, 568.8, 46.9, 40.5) + 0.286 * lobe(nm, 530.9, 16.3, 31.1);
    const double z = 1.217 * lobe(nm, 437.0, 11.8, 36.0) + 0.681 * lobe(nm, 459.0, 26.0, 13.8);
    constexpr ColourMatrix kXyzToSrgb{3.2406f, -1.5372f, -0.4986f, -0.9689f, 1.8758f,
                                      0.0415f, 0.0557f,  -0.2040f, 1.0570f};
    // A single wavelength can lie outside sRGB and give a negative primary, which must be kept for
    // the sums to come out right.
    return transform(kXyzToSrgb, toRgb(x, y, z));
}

/// Column j is the response to basis spectrum j: the long, middle and short wavelengths, which add up to white.
ColourMatrix responseToBasis(Rgb (*response)(double), double kelvin)
{
    ColourMatrix sums{};
    for (int nm = kShortestNm; nm <= kLongestNm; nm += kStepNm) {
        const double longWaves = risingEdge(nm, 590, 9);
        const double shortWaves = 1 - risingEdge(nm, 490, 9);
        // The middle band is what the other two leave, so weights of 1, 1, 1 make a flat
        // reflectance of 1.
        const std::array<double, 3> basis{longWaves, 1 - longWaves - shortWaves, shortWaves};
        const Rgb seen = response(nm) * static_cast<float>(planck(nm, kelvin));
        for (int column = 0; column < 3; ++column) {
            const Rgb part = seen * static_cast<float>(basis[column]);
            sums[column] += part.r;
            sums[3 + column] += part.g;
            sums[6 + column] += part.b;
        }
    }
    return sums;
}

ColourMatrix whiteBalanced(const ColourMatrix& matrix)
{
    // Dividing each row by its own sum makes the matrix take white to exactly 1, 1, 1.
    const Rgb white = transform(matrix, {1, 1, 1});
    return multiply({1 / white.r, 0, 0, 0, 1 / white.g, 0, 0, 0, 1 / white.b}, matrix);
}

} // namespace

ColourMatrix multiply(const ColourMatrix& left, const ColourMatrix& right)
{
    ColourMatrix product{};
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            for (int k = 0; k < 3; ++k)
                product[3 * row + column] += left[3 * row + k] * right[3 * k + column];
    return product;
}

ColourMatrix inverse(const ColourMatrix& matrix)
{
    const auto at = [&](int row, int column) { return double{matrix[3 * (row % 3) + column % 3]}; };
    // The indices wrap round modulo 3, which already gives each cofactor its sign, so no
    // alternating signs are applied.
    const auto cofactor = [&](int row, int column) {
        return at(row + 1, column + 1) * at(row + 2, column + 2) - at(row + 1, column + 2) * at(row + 2, column + 1);
    };
    const double determinant = at(0, 0) * cofactor(0, 0) + at(0, 1) * cofactor(0, 1) + at(0, 2) * cofactor(0, 2);
    ColourMatrix result{};
    // Row and column swap places on writing, as the inverse is the transposed cofactors over the
    // determinant. The determinant must not be 0.
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            result[3 * column + row] = static_cast<float>(cofactor(row, column) / determinant);
    return result;
}

double planck(double wavelengthNm, double kelvin)
{
    constexpr double kSecondRadiationConstant = 1.4388e7; // nm K
    // Constant factors are left out because they cancel in the ratio to 560 nm.
    const auto radiance = [&](double nm) {
        return std::pow(nm, -5) / std::expm1(kSecondRadiationConstant / (nm * kelvin));
    };
    return radiance(wavelengthNm) / radiance(560);
}

Rgb sensorResponse(double wavelengthNm)
{
    constexpr double kCrosstalk = 0.035;
    const double passed = risingEdge(wavelengthNm, 410, 7) * (1 - risingEdge(wavelengthNm, 655, 10));
    return toRgb(passed * (kCrosstalk + 0.80 * lobe(wavelengthNm, 602, 22, 55)),
                 passed * (kCrosstalk + 0.96 * lobe(wavelengthNm, 532, 42, 45)),
                 passed * (kCrosstalk + 0.76 * lobe(wavelengthNm, 458, 36, 34)));
}

CieXy planckianXy(double kelvin)
{
    // Krystek's approximation of the locus in the 1960 diagram.
    const double t = kelvin;
    const double u =
        (0.860117757 + 1.54118254e-4 * t + 1.28641212e-7 * t * t) / (1 + 8.42420235e-4 * t + 7.08145163e-7 * t * t);
    const double v =
        (0.317398726 + 4.22806245e-5 * t + 4.20481691e-8 * t * t) / (1 - 2.89741816e-5 * t + 1.61456053e-7 * t * t);
    // Converts 1960 u and v to 1931 x and y: at 6500 K, u = 0.2005 and v = 0.3103 give x = 0.3135
    // and y = 0.3235.
    const double scale = 2 * u - 8 * v + 4;
    return {3 * u / scale, 2 * v / scale};
}

WhitePoint whitePoint(double kelvin)
{
    const Rgb white = transform(surfaceToSensor(kelvin), {1, 1, 1});
    return {double{white.r} / white.g, double{white.b} / white.g};
}

ColourMatrix surfaceToSensor(double kelvin)
{
    // Goes from a colour to its weights in the basis. It does not depend on `kelvin`, so it is
    // computed once, on the first call.
    static const ColourMatrix surfaceToBasis = inverse(whiteBalanced(responseToBasis(eyeResponse, kDaylightKelvin)));
    ColourMatrix matrix = multiply(responseToBasis(sensorResponse, kelvin), surfaceToBasis);
    const float green = transform(matrix, {1, 1, 1}).g;
    for (float& entry : matrix)
        entry /= green;
    return matrix;
}

ColourMatrix sensorToSrgb(double kelvin)
{
    // Balancing makes the matrix map 1, 1, 1 to itself. Its inverse does the same, which is why
    // the rows sum to 1.
    return inverse(whiteBalanced(surfaceToSensor(kelvin)));
}

float srgbEncode(float linear)
{
    // The pieces meet at 0.0031308 * 12.92 = 0.04045, the threshold in srgbDecode(). Negative
    // input takes the straight piece and so never reaches pow().
    return linear <= 0.0031308f ? 12.92f * linear : 1.055f * std::pow(linear, 1 / 2.4f) - 0.055f;
}

float srgbDecode(float encoded)
{
    return encoded <= 0.04045f ? encoded / 12.92f : std::pow((encoded + 0.055f) / 1.055f, 2.4f);
}

} // namespace sim

// The data sheet of the simulated camera module: a 5-megapixel phone sensor behind a voice-coil lens, with an LED
// flash. The simulation obeys these figures, and the sample tuning is derived from them.
#pragma once

#include <array>

namespace sim::module {

// ---- Pixel array

constexpr int kWidth = 2560;
constexpr int kHeight = 1920;
constexpr double kPixelPitchUm = 1.75;
constexpr int kBitDepth = 10;
constexpr int kWhiteLevel = (1 << kBitDepth) - 1;
constexpr int kBlackLevel = 64; ///< the same for every channel, gain and exposure time

/// The four sites of a Bayer quad, in reading order. Statistics and shading tables keep this order too.
enum Channel { kGreenRed, kRed, kBlue, kGreenBlue, kChannelCount };
constexpr int kBayerOrderCode = 0; ///< GRBG

// ---- Timing: 30 frames a second, read out by a rolling shutter

constexpr double kPixelClockMhz = 180;
constexpr int kLineLengthPixels = 3000;
constexpr int kFrameLengthLines = 2000;
constexpr int kVerticalBlankingLines = kFrameLengthLines - kHeight;
constexpr int kMinCoarseLines = 1;
constexpr int kCoarseMarginLines = 4; ///< a frame is at least this much longer than its integration
constexpr int kMinFinePixels = 0;
constexpr int kFineMarginPixels = kLineLengthPixels; ///< leaves no room: integration goes by whole lines
constexpr double kLineTimeUs = kLineLengthPixels / kPixelClockMhz;
constexpr double kReadoutUs = kHeight * kLineTimeUs;
constexpr int kExposureDelayFrames = 3; ///< registers written after frame N expose frame N + 3

// ---- Gain

/// Analog gain = (a x code + b) / (c x code + d): from 1 to 16.
struct GainLaw {
    int a, b, c, d;
};
constexpr GainLaw kAnalogGainLaw{0, 256, -1, 256};
constexpr int kMinAnalogCode = 0;
constexpr int kMaxAnalogCode = 240;

constexpr double analogGain(int code)
{
    return static_cast<double>(kAnalogGainLaw.a * code + kAnalogGainLaw.b) /
           (kAnalogGainLaw.c * code + kAnalogGainLaw.d);
}

constexpr int kDigitalGainFractionBits = 8;
constexpr int kMinDigitalCode = 256;
constexpr int kMaxDigitalCode = 1024;

constexpr double digitalGain(int code)
{
    return static_cast<double>(code) / (1 << kDigitalGainFractionBits);
}

// ---- Sensitivity and noise

constexpr int kBaseIso = 100;
constexpr double kFNumber = 2.4;
constexpr double kFullScaleElectrons = 6000; ///< at unity gain
constexpr double kReadNoiseElectrons = 2.5;

/// The share of full scale that green reaches on the axis, at unity gain, for each lux on a white surface and each
/// microsecond (saturation-based ISO speed).
constexpr double kSignalPerLuxUs = 0.65 / 3.141592653589793 / (kFNumber * kFNumber) * kBaseIso / 78 * 1e-6;

// ---- Lens

constexpr double kFocalLengthMm = 4.39;

/// The gain that undoes the vignetting in the corners. The infrared filter cuts more red from slanted rays, and the
/// more so the warmer the light.
constexpr double cornerGain(int channel, double kelvin)
{
    const double warmth = (1e6 / kelvin - 1e6 / 6500) / 200; // 0 in daylight, about 1 under tungsten
    if (channel == kRed)
        return 2.0 + 0.25 * warmth;
    return channel == kBlue ? 1.85 - 0.05 * warmth : 1.9;
}

/// The squared distance from the axis, 1 in the corners, of a point with x and y from 0 to 1 across the pixel array.
constexpr double radiusSquared(double x, double y)
{
    const double across = (2 * x - 1) * kWidth;
    const double down = (2 * y - 1) * kHeight;
    return (across * across + down * down) / (double{kWidth} * kWidth + double{kHeight} * kHeight);
}

/// The gain that undoes the vignetting at a point; the lens passes its reciprocal.
constexpr double shadingGain(int channel, double kelvin, double x, double y)
{
    return 1 + (cornerGain(channel, kelvin) - 1) * radiusSquared(x, y);
}

// ---- Focus actuator. Positions grow towards macro; an inverted actuator counts kMaxLensPosition - position.

constexpr int kLensPositionBits = 10;
constexpr int kMaxLensPosition = (1 << kLensPositionBits) - 1;
constexpr int kInfinityPosition = 154;
constexpr double kPositionsPerUm = 1.18;
constexpr int kLensSettleUs = 24000;
constexpr double kFixedFocusDistanceMm = 2000; ///< where the variant without an actuator is focused

/// How far the lens stands out from its infinity position to focus at a distance (thin lens).
constexpr double lensExtensionUm(double distanceMm)
{
    return 1000 * kFocalLengthMm * kFocalLengthMm / (distanceMm - kFocalLengthMm);
}

/// The position that is sharp at a distance: 173 at 1200 mm, 200 at 500 mm, 392 at 100 mm.
constexpr double focusPosition(double distanceMm)
{
    return kInfinityPosition + kPositionsPerUm * lensExtensionUm(distanceMm);
}

/// The distance that is sharp at a position above kInfinityPosition.
constexpr double focusDistanceMm(double position)
{
    return kFocalLengthMm + 1000 * kFocalLengthMm * kFocalLengthMm * kPositionsPerUm / (position - kInfinityPosition);
}

/// The distances at which a factory calibrates the actuator, from near to far.
constexpr std::array<double, 7> kCalibrationDistancesMm{85, 100, 300, 500, 950, 1200, 2800};

// ---- Flash: lux on a surface one metre away

constexpr double kFlashKelvin = 5500;
constexpr double kTorchLux = 60;
constexpr double kPreFlashLux = 150;
constexpr double kMainFlashLux = 600;

// ---- Statistics hardware

constexpr int kGridWidth = 80;
constexpr int kGridHeight = 60;
constexpr int kCellShift = 4; ///< a cell is 2^4 x 2^4 quads
constexpr int kSumDepth = 13; ///< bits of each sample in a cell's sums

} // namespace sim::module

/*
 * Builds the tuning records and the NVM content from one simulated module, so that both describe
 * the same optics, colour response and actuator. Each record function lays out a body with
 * recordBody(), whose offsets count the 8-byte head, and returns it with its id and version. Small
 * shared writers keep chromaticities, ratios and grids in one format across most records. The NVM
 * takes its shading grids and lens positions through the same helpers as the records, so a change
 * to a helper moves both sides together.
 */
#include "sim/tuning/characterisation_records.h"

#include "sim/camera/colour.h"
#include "sim/camera/module.h"

#include <algorithm>

namespace sim {
namespace {

constexpr std::uint8_t kVersion = 100;
// In a u16, 12 bits turn a gain of 1 into 4096 and leave room for gains below 16.
constexpr int kShadingFractionBits = 12;
constexpr int kRatioFractionBits = 10;

constexpr double kFarTargetMm = 500;
constexpr double kNearTargetMm = 100;
constexpr double kClosestMm = 75;
constexpr int kLensTolerance = 80;

// Samples row by row at evenly spaced points that include both edges: of 17 columns, column 8
// falls on 0.5 and column 16 on 1. Width and height must be at least 2, since a single column
// would divide 0 by 0.
std::vector<double> shadingGains(int channel, double kelvin, int width, int height)
{
    std::vector<double> gains;
    for (int row = 0; row < height; ++row) {
        for (int column = 0; column < width; ++column)
            gains.push_back(module::shadingGain(channel, kelvin, column / (width - 1.0), row / (height - 1.0)));
    }
    return gains;
}

// Mirrors the position for an actuator that counts down, so 0 becomes kMaxLensPosition, and rounds
// only after that.
int actuatorCount(double position, bool inverted)
{
    return static_cast<int>(std::lround(inverted ? module::kMaxLensPosition - position : position));
}

// Coordinates must stay below 1, which would be 65536 and wrap to 0 in the u16; 0.5 becomes 32768.
void writeXy(ByteWriter& out, double kelvin)
{
    const CieXy light = planckianXy(kelvin);
    out.u16(fixedPoint(light.x, 16)).u16(fixedPoint(light.y, 16));
}

void writeRatios(ByteWriter& out, double kelvin, double redFactor = 1, double blueFactor = 1)
{
    const WhitePoint white = whitePoint(kelvin);
    out.u16(fixedPoint(white.redPerGreen * redFactor, kRatioFractionBits));
    out.u16(fixedPoint(white.bluePerGreen * blueFactor, kRatioFractionBits));
}

/// Light types are numbered from 1, tungsten.
void writeGridHead(ByteWriter& out, std::size_t light)
{
    // The type and a zero word go out before the coordinates, because u16() returns the writer
    // that writeXy then continues. Index 0 gives type 1 at 2856 K.
    writeXy(out.u16(static_cast<int>(light) + 1).u16(0), kCalibrationKelvins[light]);
}

TuningRecord identityRecord()
{
    // The name starts at offset 24, after 16 zeros, and needs its own final zero because text()
    // writes none.
    return {1, kVersion, recordBody().at(24).text("Simulated camera module").u8(0).bytes()};
}

TuningRecord sensorRecord()
{
    return {2, kVersion,
            recordBody().u16s({module::kWidth, module::kHeight, module::kBitDepth, module::kBayerOrderCode}).bytes()};
}

TuningRecord blackLevelRecord()
{
    const std::int64_t level = fixedPoint(module::kBlackLevel, 8);
    // The count stands for two exposure times by two gains, so it must follow any change to the
    // lists below.
    ByteWriter out = recordBody().u32(4);
    for (const int timeUs : {100, 100000}) {
        for (const int code : {module::kMinAnalogCode, module::kMaxAnalogCode})
            out.u32(timeUs).u32(fixedPoint(module::analogGain(code), 16)).u16s({level, level, level, level});
    }
    return {3, kVersion, out.bytes()};
}

TuningRecord sensitivityRecord()
{
    return {7, kVersion, recordBody().u16(module::kBaseIso).u16(0).bytes()};
}

TuningRecord shadingRecord()
{
    constexpr int kCorrectedFromNvm = 2;
    ByteWriter out = recordBody();
    out.u16s({kCorrectedFromNvm, std::ssize(kCalibrationKelvins), kShadingGridWidth, kShadingGridHeight});
    for (std::size_t light = 0; light < kCalibrationKelvins.size(); ++light) {
        writeGridHead(out, light);
        for (int channel = 0; channel < module::kChannelCount; ++channel) {
            for (const double gain :
                 shadingGains(channel, kCalibrationKelvins[light], kShadingGridWidth, kShadingGridHeight))
                out.u16(fixedPoint(gain, kShadingFractionBits));
        }
    }
    return {10, kVersion, out.bytes()};
}

/// Flat, because the NVM holds the whole vignette.
TuningRecord goldenShadingRecord()
{
    ByteWriter out = recordBody();
    out.u16s({std::ssize(kCalibrationKelvins), kShadingGridWidth, kShadingGridHeight});
    for (std::size_t light = 0; light < kCalibrationKelvins.size(); ++light) {
        // The light number goes out twice, here and again in the grid head.
        writeGridHead(out.u16(static_cast<int>(light) + 1), light);
        for (int i = 0; i < module::kChannelCount * kShadingGridWidth * kShadingGridHeight; ++i)
            out.u16(fixedPoint(1, kShadingFractionBits));
    }
    return {11, kVersion, out.bytes()};
}

/// The lens does not distort.
TuningRecord distortionRecord()
{
    // A float of 0 has all its bits clear, so 20 zero bytes read as five such floats.
    return {12, kVersion, recordBody().zeros(5 * sizeof(float)).bytes()};
}

TuningRecord chromaticityRecord()
{
    constexpr std::array<double, 7> kLocusKelvins{10000, 6500, 5000, 4000, 3400, 2856, 2300};
    constexpr double kHalfWidth = 0.1;
    ByteWriter out = recordBody().u16s({std::ssize(kLocusKelvins), std::ssize(kCalibrationKelvins)});
    // The locus, then the magenta ends of its cross-sections, then their green ends.
    for (const double factor : {1.0, 1 + kHalfWidth, 1 - kHalfWidth}) {
        // Each pass repeats the chromaticities of the locus and scales only the ratios: a ratio of
        // 0.5 is written as 512, then 563, then 461.
        for (const double kelvin : kLocusKelvins) {
            writeXy(out, kelvin);
            writeRatios(out, kelvin, factor, factor);
        }
    }
    for (const double kelvin : kCalibrationKelvins) {
        writeXy(out, kelvin);
        writeRatios(out, kelvin);
    }
    return {15, kVersion, out.bytes()};
}

TuningRecord flashRecord()
{
    constexpr double kLow = 0.97;
    constexpr double kHigh = 1.03;
    ByteWriter out = recordBody();
    writeRatios(out, module::kFlashKelvin);
    out.u16(4);
    // Neighbouring corners differ in one ratio only, so the four points follow the outline of a
    // rectangle instead of crossing it.
    for (const auto& [red, blue] : {std::pair{kLow, kLow}, {kLow, kHigh}, {kHigh, kHigh}, {kHigh, kLow}})
        writeRatios(out, module::kFlashKelvin, red, blue);
    return {16, kVersion, out.bytes()};
}

TuningRecord nvmInfoRecord()
{
    return {17, kVersion, recordBody().at(10).u16(module::kBayerOrderCode).at(16).bytes()};
}

TuningRecord lightSourceRecord()
{
    ByteWriter out = recordBody().u16(std::ssize(kCalibrationKelvins));
    for (const double kelvin : kCalibrationKelvins) {
        const WhitePoint white = whitePoint(kelvin);
        // These ratios have 8 fraction bits where writeRatios uses 10, so 0.5 is 128 here and 512
        // there.
        writeXy(out.zeros(4).u16(fixedPoint(white.redPerGreen, 8)).u16(fixedPoint(white.bluePerGreen, 8)), kelvin);
        // The statistics and the picture use the same colour correction.
        ByteWriter matrix;
        for (const float element : sensorToSrgb(kelvin))
            matrix.u32(fixedPoint(element, 16));
        out.append(matrix.bytes()).append(matrix.bytes());
    }
    return {18, kVersion, out.bytes()};
}

TuningRecord analogGainRecord()
{
    using namespace module;
    constexpr int kSegmentModel = 1;
    // The model word is padded up to offset 12; from there the fields run on without gaps, with
    // the gains at 16, the codes at 24 and the law at 36.
    ByteWriter out = recordBody().u16(kSegmentModel).at(12).u16(1).u16(0);
    out.u32s({fixedPoint(analogGain(kMinAnalogCode), 16), fixedPoint(analogGain(kMaxAnalogCode), 16)});
    out.u32s({kMinAnalogCode, kMaxAnalogCode, 1});
    out.u16s({kAnalogGainLaw.a, kAnalogGainLaw.b, kAnalogGainLaw.c, kAnalogGainLaw.d});
    return {19, kVersion, out.bytes()};
}

TuningRecord digitalGainRecord()
{
    using namespace module;
    constexpr std::uint8_t kVersionWithFractionBits = 101;
    return {20, kVersionWithFractionBits,
            recordBody().u16(kMinDigitalCode).u16(kMaxDigitalCode).u8(1).u8(kDigitalGainFractionBits).bytes()};
}

} // namespace

// Only the two actuator counts depend on the direction; the extensions in micrometres do not. The
// full set of records takes the default, so a tuning for an inverted actuator needs this record
// replaced.
TuningRecord opticsRecord(bool inverted)
{
    using namespace module;
    constexpr int kMeasuredLevel = 1;
    ByteWriter out = recordBody().at(9).u8(kMeasuredLevel);
    out.at(14).u16(std::lround(kFocalLengthMm * 100));
    out.at(24).u16(kLensTolerance).u16(kLensTolerance);
    // There is room for 12 words between offsets 28 and 52, and the loop after this one takes
    // three. More than nine calibration distances would make at(52) throw.
    for (const double distanceMm : kCalibrationDistancesMm)
        out.u16(std::lround(lensExtensionUm(distanceMm)));
    for (const double distanceMm : {kFarTargetMm, kNearTargetMm, kClosestMm})
        out.u16(std::lround(lensExtensionUm(distanceMm)));
    out.at(52);
    for (const double distanceMm : {kFarTargetMm, kNearTargetMm})
        out.u16(actuatorCount(focusPosition(distanceMm), inverted));
    out.u32(kMaxLensPosition).u32(0).u32(kLensSettleUs);
    out.at(70).u16(1).u16(std::lround(kFNumber * 100));
    return {13, kVersion, out.bytes()};
}

std::vector<TuningRecord> characterisationRecords()
{
    return {identityRecord(),      sensorRecord(),      blackLevelRecord(), sensitivityRecord(),  shadingRecord(),
            goldenShadingRecord(), distortionRecord(),  opticsRecord(),     chromaticityRecord(), flashRecord(),
            nvmInfoRecord(),       lightSourceRecord(), analogGainRecord(), digitalGainRecord()};
}

Nvm sampleNvm(bool inverted)
{
    using namespace module;
    Nvm nvm{.actuatorBits = kLensPositionBits, .gridWidth = 9, .gridHeight = 7};
    // One entry means one orientation. The search range starts kLensTolerance short of infinity
    // and ends at the closest distance, beyond the near target; when inverted, the counts fall
    // from start to end.
    nvm.focus.push_back({.nearTarget = actuatorCount(focusPosition(kNearTargetMm), inverted),
                         .farTarget = actuatorCount(focusPosition(kFarTargetMm), inverted),
                         .start = actuatorCount(kInfinityPosition - kLensTolerance, inverted),
                         .end = actuatorCount(focusPosition(kClosestMm), inverted)});
    for (const double kelvin : kCalibrationKelvins) {
        constexpr double kStrongestSignal = 850;
        const WhitePoint white = whitePoint(kelvin);
        // Signals relative to green, in channel order: green, red, blue, green.
        const std::array<double, kChannelCount> response{1, white.redPerGreen, white.bluePerGreen, 1};
        Nvm::Light light{.x = planckianXy(kelvin).x, .y = planckianXy(kelvin).y, .gainBits = 10};
        for (int channel = 0; channel < kChannelCount; ++channel) {
            // The strongest channel is scaled to 850 and the rest in proportion: ratios of 0.5 for
            // red and 0.8 for blue give 850, 425, 680 and 850, before the black level is added.
            const double signal = kStrongestSignal * response[channel] / std::ranges::max(response);
            light.sensitivities[channel] = kBlackLevel + static_cast<int>(std::lround(signal));
            light.shadingGains[channel] = shadingGains(channel, kelvin, nvm.gridWidth, nvm.gridHeight);
        }
        nvm.lights.push_back(std::move(light));
    }
    return nvm;
}

} // namespace sim

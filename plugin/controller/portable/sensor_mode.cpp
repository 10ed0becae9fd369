#include "plugin/controller/portable/sensor_mode.h"

#include "common/numeric.h"

namespace qv::plugin {
namespace {

constexpr std::uint8_t kScaleDenominator = 255;

/// The readout along one axis, in sensor pixels.
struct Axis {
    int first;
    int extent;
    int output;
    int binning;

    bool isPossible() const { return first >= 0 && extent > 0 && extent <= UINT16_MAX && output > 0 && binning > 0; }

    /// The window counts from the crop's origin, includes its last pixel and is put out at half size.
    Axis windowed(int window) const
    {
        return {window <= extent ? (extent - window) / 2 : -1, window + 1, window / 2, binning};
    }

    std::uint8_t scale() const
    {
        return saturate<std::uint8_t>(std::int64_t{output} * binning * kScaleDenominator / extent);
    }
};

} // namespace

std::optional<SensorReadout> decodeSensorMode(const ADVCI_SENSOR_MODE& mode)
{
    const int linesRead = mode.lastLine - mode.firstLine + 1;
    Axis across{mode.firstColumn, mode.lastColumn - mode.firstColumn + 1, mode.outputWidth, mode.horizontalBinning};
    Axis down{mode.firstLine, linesRead, mode.outputHeight, mode.verticalBinning};
    if (mode.useWindow) {
        across = across.windowed(mode.windowWidth);
        down = down.windowed(mode.windowHeight);
    }
    if (!across.isPossible() || !down.isPossible())
        return std::nullopt;

    const auto u16 = [](int value) { return static_cast<std::uint16_t>(value); };
    return SensorReadout{
        .timing = {.pixel_clock_mhz = static_cast<float>(mode.pixelClockHz) / 1e6f,
                   .line_length = mode.lineLength,
                   .frame_length = mode.frameLength,
                   .vertical_blanking = u16(mode.frameLength - linesRead / down.binning),
                   .min_fine_integration = mode.minFineIntegration,
                   .fine_integration_margin = mode.fineIntegrationMargin,
                   .min_coarse_integration = mode.minCoarseIntegration,
                   .coarse_integration_margin = mode.coarseIntegrationMargin},
        .crop = {u16(across.first), u16(down.first), u16(across.extent), u16(down.extent), across.scale(),
                 kScaleDenominator, down.scale(), kScaleDenominator},
        .verticalBinning = mode.verticalBinning,
        .outputHeight = u16(down.output),
    };
}

float SensorReadout::nonBlankRatio(std::uint32_t lines) const
{
    if (verticalBinning == 0 || outputHeight == 0 || timing.frame_length == 0)
        return 0.0f;
    const float sensorLinesPerLine = static_cast<float>(crop.height) / verticalBinning / outputHeight;
    return static_cast<float>(lines) * sensorLinesPerLine / timing.frame_length;
}

} // namespace qv::plugin
